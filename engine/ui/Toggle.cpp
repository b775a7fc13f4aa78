/*
 * Sends changes from clicks, code and the group through Toggle::Set, which updates the mark, turns
 * off the rest of the group and then notifies. Join lists a toggle in its group and Leave drops it
 * on disabling, so a disabled toggle keeps its value until OnEnable joins it again and, if it is
 * on, turns the others off. Handlers of the toggles turned off run before those of the one turned
 * on.
 */
#include "engine/ui/Toggle.h"

#include <algorithm>

#include "engine/assets/Reflect.h"

namespace engine {

void Toggle::Reflect(Reflector& r) {
  Selectable::Reflect(r);
  r.Field("isOn", isOn_);
  r.Field("graphic", graphic);
  r.Field("group", group_);
  r.Field("onValueChanged", onValueChanged);
}

void Toggle::OnEnable() {
  if (ToggleGroup* g = group_.Get()) {
    g->Join(*this);
    // Two toggles authored on in one group: the later one wins, quietly, as data is not a choice.
    if (isOn_) g->TurnOthersOff(*this, false);
  }
  ShowGraphic();
}

void Toggle::OnDisable() {
  Selectable::OnDisable();
  if (ToggleGroup* g = group_.Get()) g->Leave(*this);
}

void Toggle::SetGroup(ToggleGroup* group) {
  if (group_.Get() == group) return;
  if (ToggleGroup* old = group_.Get()) old->Leave(*this);
  group_ = group;
  // When this check fails the group is only stored, and OnEnable does the joining later.
  if (group != nullptr && IsEnabledForHooks()) {
    group->Join(*this);
    if (isOn_) group->TurnOthersOff(*this, true);
  }
}

void Toggle::ShowGraphic() {
  if (UIElement* g = graphic.Get()) g->SetEnabled(isOn_);
}

void Toggle::OnPointerClick(const PointerEvent& /*e*/) {
  if (!IsInteractable()) return;
  RunClickHook();
  // The hook has already run, so it also hears a click that leaves the toggle on.
  if (isOn_ && group_ && !group_->allowSwitchOff) return;
  SetIsOn(!isOn_);
}

void Toggle::Set(bool on, bool notify) {
  if (on == isOn_) return;
  isOn_ = on;
  ShowGraphic();
  if (on) {
    // The others are set to false, which skips this branch, so the group is not walked again from
    // inside their calls.
    if (ToggleGroup* g = group_.Get()) g->TurnOthersOff(*this, notify);
  }
  if (!notify) return;
  InvokeBindings(onValueChanged, *this, "onValueChanged", on);
  // A copy, because a listener may add or remove entries while the loop runs; one removed
  // meanwhile is still called this time.
  auto listeners = listeners_;
  for (auto& [id, listener] : listeners) {
    if (listener) listener(on);
  }
}

int Toggle::AddListener(std::function<void(bool)> listener) {
  int id = nextListener_++;
  listeners_.emplace_back(id, std::move(listener));
  return id;
}

void Toggle::RemoveListener(int id) {
  std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

// ---------------------------------------------------------------------------------------------

void ToggleGroup::Reflect(Reflector& r) { r.Field("allowSwitchOff", allowSwitchOff); }

// The result is a separate list, so handlers run from a loop over it can make toggles join or
// leave without upsetting the loop.
std::vector<Toggle*> ToggleGroup::Toggles() const {
  std::vector<Toggle*> out;
  for (const Ref<Toggle>& t : toggles_) {
    if (Toggle* toggle = t.Get(); toggle != nullptr && !toggle->IsPendingDestroy()) out.push_back(toggle);
  }
  return out;
}

Toggle* ToggleGroup::FirstActiveToggle() const {
  for (Toggle* t : Toggles()) {
    if (t->IsOn()) return t;
  }
  return nullptr;
}

void ToggleGroup::SetAllTogglesOff(bool notify) {
  for (Toggle* t : Toggles()) t->Set(false, notify);
}

void ToggleGroup::Join(Toggle& toggle) {
  // Dead references go first; a toggle already listed then keeps its place, which decides what
  // FirstActiveToggle finds.
  std::erase_if(toggles_, [](const Ref<Toggle>& t) { return !t; });
  for (const Ref<Toggle>& t : toggles_) {
    if (t.Get() == &toggle) return;
  }
  toggles_.emplace_back(&toggle);
}

void ToggleGroup::Leave(Toggle& toggle) {
  std::erase_if(toggles_, [&toggle](const Ref<Toggle>& t) { return !t || t.Get() == &toggle; });
}

void ToggleGroup::TurnOthersOff(Toggle& keep, bool notify) {
  for (Toggle* t : Toggles()) {
    if (t != &keep) t->Set(false, notify);
  }
}

}  // namespace engine
