/*
 * Keeps one line of edited text, mirrors it into a Text component and reports changes. Focus goes
 * through the event system: activating selects the field, OnSelect opens text entry, and
 * OnDeselect closes it and reports the end of the edit. Text from typing or SetText passes Clean
 * and then Change, which stores it, refreshes the display through Show and last tells the
 * handlers. Writing `text_` by another route leaves the display stale until Show runs.
 */
#include "engine/ui/InputField.h"

#include <SDL_keycode.h>

#include <algorithm>
#include <cmath>

#include "engine/assets/Reflect.h"
#include "engine/loop/Application.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIEventSystem.h"
#include "engine/ui/Utf8.h"

namespace engine {

namespace {
constexpr std::string_view kMask = "\xE2\x80\xA2";  // •
// Tags that let both kinds of listener share one list and one id counter, so RemoveListener needs
// only the id.
constexpr int kValueChanged = 0;
constexpr int kEndEdit = 1;
}  // namespace

void InputField::Reflect(Reflector& r) {
  Selectable::Reflect(r);
  r.Field("text", text_);
  r.Field("textComponent", textComponent);
  r.Field("placeholder", placeholder);
  r.Field("characterLimit", characterLimit);
  r.Field("contentType", contentType);
  r.Field("caretBlinkRate", caretBlinkRate);
  r.Field("caretWidth", caretWidth);
  r.Field("caretColor", caretColor);
  r.Field("onValueChanged", onValueChanged);
  r.Field("onEndEdit", onEndEdit);
}

void InputField::Start() {
  Selectable::Start();
  // Reflect fills `text_` directly, past Clean and Show, so both are made up for here, without
  // telling the handlers.
  text_ = Clean(text_);
  Show();
}

void InputField::OnDisable() {
  DeactivateInputField();
  Selectable::OnDisable();
}

void InputField::OnPointerClick(const PointerEvent& /*e*/) { ActivateInputField(); }

void InputField::ActivateInputField() {
  if (!IsInteractable()) return;
  UIEventSystem::Of(app()).SetSelected(this);
}

void InputField::DeactivateInputField() {
  // Not Of(): an input field closing with the application must not start an event system.
  UIEventSystem* events = app().GetSystem<UIEventSystem>();
  if (events != nullptr && events->Selected() == this) {
    events->SetSelected(nullptr);  // calls OnDeselect
  } else {
    OnDeselect();
  }
}

void InputField::OnSelect() {
  // Keeps StartTextInput and StopTextInput paired if the selection is reported twice.
  if (focused_) return;
  focused_ = true;
  blinkStart_ = time().unscaledTime;
  app().backend().StartTextInput();
}

void InputField::OnDeselect() {
  if (!focused_) return;
  // Cleared before the handlers run, so one that calls DeactivateInputField does not end the edit
  // a second time.
  focused_ = false;
  app().backend().StopTextInput();
  Notify(onEndEdit, "onEndEdit", kEndEdit);
}

void InputField::OnKeyDown(int key) {
  if (!focused_ || !IsInteractable()) return;
  switch (key) {
    case SDLK_BACKSPACE: {
      std::string shorter = text_;
      if (Utf8PopBack(shorter)) Change(std::move(shorter), true);
      break;
    }
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER:
    // Escape ends editing just as Enter does and keeps the text; nothing is rolled back.
    case SDLK_ESCAPE:
      DeactivateInputField();
      break;
    default:
      break;
  }
}

void InputField::OnTextInput(std::string_view typed) {
  if (!focused_ || !IsInteractable()) return;
  Change(Clean(text_ + std::string(typed)), true);
}

std::string InputField::Clean(std::string_view text) const {
  std::string kept;
  kept.reserve(text.size());
  for (char ch : text) {
    // Bytes of multi-byte characters are 0x80 and up; where char is signed they would be negative,
    // so below 0x20, and be dropped.
    auto byte = static_cast<unsigned char>(ch);
    if (byte < 0x20 || byte == 0x7F) continue;  // newlines, tabs and the like
    kept.push_back(ch);
  }
  // Cut after the filtering, so dropped characters use up none of the limit.
  if (characterLimit > 0) kept = Utf8Prefix(kept, static_cast<std::size_t>(characterLimit));
  return kept;
}

void InputField::SetText(std::string_view text) { Change(Clean(text), true); }

void InputField::SetTextWithoutNotify(std::string_view text) { Change(Clean(text), false); }

void InputField::Change(std::string text, bool notify) {
  // With a limit of 5, typing b after Alice is cut back to Alice and stops here without an event.
  // So does a handler that sets the text it was just given.
  if (text == text_) return;
  text_ = std::move(text);
  blinkStart_ = time().unscaledTime;  // the caret stays lit while typing
  Show();
  if (notify) Notify(onValueChanged, "onValueChanged", kValueChanged);
}

std::string InputField::DisplayText() const {
  if (contentType != ContentType::Password) return text_;
  std::string masked;
  for (std::size_t i = 0, n = Utf8Length(text_); i < n; ++i) masked += kMask;
  return masked;
}

void InputField::Show() {
  if (Text* t = textComponent.Get()) t->text = DisplayText();
  if (Text* p = placeholder.Get()) p->SetEnabled(text_.empty());
}

bool InputField::CaretVisible() const {
  if (!focused_) return false;
  if (caretBlinkRate <= 0.0f) return true;
  // Lit for the first half of each period: at rate 2 the period is 0.5 s, so the caret is dark 0.3
  // s after the start and lit again at 0.6 s, where the phase is 0.1.
  double period = 1.0 / caretBlinkRate;
  double phase = std::fmod(time().unscaledTime - blinkStart_, period);
  if (phase < 0.0) phase += period;
  return phase < period * 0.5;
}

void InputField::DrawOverlay(const UIDrawArgs& a) {
  if (!CaretVisible()) return;
  Text* t = textComponent.Get();
  if (t == nullptr || !t->IsActiveAndEnabled()) return;
  Color c = caretColor;
  c.a *= a.alpha;
  a.context.FillScreen(t->EndCaretRect(caretWidth), c);
}

void InputField::Notify(const std::vector<HandlerBinding>& bindings, std::string_view event, int kind) {
  std::string value = text_;
  InvokeBindings(bindings, *this, event, value);
  // A listener may add or remove others while it runs; the copy keeps the loop valid, and one
  // removed meanwhile is still called this round.
  std::vector<Listener> listeners = listeners_;
  for (const Listener& l : listeners) {
    if (l.kind == kind && l.call) l.call(value);
  }
}

int InputField::AddValueChangedListener(std::function<void(const std::string&)> listener) {
  listeners_.push_back({nextListener_, kValueChanged, std::move(listener)});
  return nextListener_++;
}

int InputField::AddEndEditListener(std::function<void(const std::string&)> listener) {
  listeners_.push_back({nextListener_, kEndEdit, std::move(listener)});
  return nextListener_++;
}

void InputField::RemoveListener(int id) {
  std::erase_if(listeners_, [id](const Listener& l) { return l.id == id; });
}

}  // namespace engine
