#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/assets/Reflect.h"
#include "engine/object/Ref.h"
#include "engine/ui/HandlerBinding.h"
#include "engine/ui/Selectable.h"

namespace engine {

class Text;

enum class ContentType { Standard, Password };

template <>
struct EnumNames<ContentType> {
  static constexpr std::array<std::pair<std::string_view, ContentType>, 2> entries{
      {{"Standard", ContentType::Standard}, {"Password", ContentType::Password}}};
};

// One line of typed text (a player name, a room code, a password). A click focuses it and
// opens text entry (the on-screen keyboard on phones); typed text is added at the end, up to
// characterLimit characters (0: no limit); Backspace removes the last character; Enter, a
// press anywhere else, or disabling it ends editing. Passwords show one '•' per character.
//
// `textComponent` shows the text and `placeholder` is shown instead while there is none. While
// focused a caret blinks after the last character, on real time so a paused game still shows
// it. onValueChanged handlers get the text after every change, onEndEdit handlers the final
// text when editing ends; both may also be handlers that take nothing.
class InputField final : public Selectable, public IUIOverlay {
  ENGINE_COMPONENT(InputField)

 public:
  void Reflect(Reflector& r) override;
  void Start() override;
  void OnDisable() override;
  void OnPointerClick(const PointerEvent& e) override;
  void OnSelect() override;
  void OnDeselect() override;
  void DrawOverlay(const UIDrawArgs& args) override;

  Ref<Text> textComponent;
  Ref<Text> placeholder;
  int characterLimit = 0;
  ContentType contentType = ContentType::Standard;
  float caretBlinkRate = 1.0f;  // blinks per second; 0 keeps it on
  float caretWidth = 4.0f;      // canvas units
  Color caretColor = Color::White();
  std::vector<HandlerBinding> onValueChanged;
  std::vector<HandlerBinding> onEndEdit;

  const std::string& GetText() const { return text_; }
  // Replaces the text (cut to the limit, control characters dropped) and tells the handlers.
  void SetText(std::string_view text);
  void SetTextWithoutNotify(std::string_view text);
  // What textComponent shows: the text, or its mask.
  std::string DisplayText() const;

  bool IsFocused() const { return focused_; }
  void ActivateInputField();
  void DeactivateInputField();
  // Whether the caret is drawn now.
  bool CaretVisible() const;

  // From the event system while focused.
  void OnKeyDown(int key);
  void OnTextInput(std::string_view typed);

  int AddValueChangedListener(std::function<void(const std::string&)> listener);
  int AddEndEditListener(std::function<void(const std::string&)> listener);
  void RemoveListener(int id);

 private:
  // Drops what a single line cannot hold and what is over the limit.
  std::string Clean(std::string_view text) const;
  void Change(std::string text, bool notify);
  void Show();
  void Notify(const std::vector<HandlerBinding>& bindings, std::string_view event, int kind);

  std::string text_;
  bool focused_ = false;
  double blinkStart_ = 0.0;
  struct Listener {
    int id;
    int kind;  // 0 value changed, 1 end edit
    std::function<void(const std::string&)> call;
  };
  std::vector<Listener> listeners_;
  int nextListener_ = 1;
};

}  // namespace engine
