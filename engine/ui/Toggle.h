#pragma once

#include <functional>
#include <vector>

#include "engine/object/Ref.h"
#include "engine/ui/HandlerBinding.h"
#include "engine/ui/Selectable.h"

namespace engine {

class ToggleGroup;

// An on/off switch: a click flips it, `graphic` (a check mark) is shown only while it is on,
// and onValueChanged handlers get the new value (handlers that take none are called too).
// In a group, turning one toggle on turns the others off; unless the group allows switching
// off, clicking the one that is on leaves it on.
class Toggle final : public Selectable {
  ENGINE_COMPONENT(Toggle)

 public:
  void Reflect(Reflector& r) override;
  void Awake() override { ShowGraphic(); }
  void OnEnable() override;
  void OnDisable() override;
  void OnPointerClick(const PointerEvent& e) override;

  Ref<UIElement> graphic;
  std::vector<HandlerBinding> onValueChanged;

  bool IsOn() const { return isOn_; }
  // Changes the value and tells the handlers (only when it changes).
  void SetIsOn(bool on) { Set(on, true); }
  void SetIsOnWithoutNotify(bool on) { Set(on, false); }

  ToggleGroup* Group() const { return group_.Get(); }
  void SetGroup(ToggleGroup* group);

  int AddListener(std::function<void(bool)> listener);
  void RemoveListener(int id);
  void RemoveAllListeners() { listeners_.clear(); }

 private:
  friend class ToggleGroup;
  void Set(bool on, bool notify);
  void ShowGraphic();

  bool isOn_ = false;
  Ref<ToggleGroup> group_;
  std::vector<std::pair<int, std::function<void(bool)>>> listeners_;
  int nextListener_ = 1;
};

// Makes its toggles a choice of one (a difficulty, a side, a paddle skin).
class ToggleGroup final : public Component {
  ENGINE_COMPONENT(ToggleGroup)

 public:
  void Reflect(Reflector& r) override;

  bool allowSwitchOff = false;

  // Enabled toggles of the group, in the order they joined.
  std::vector<Toggle*> Toggles() const;
  Toggle* FirstActiveToggle() const;
  bool AnyTogglesOn() const { return FirstActiveToggle() != nullptr; }
  void SetAllTogglesOff(bool notify = true);

 private:
  friend class Toggle;
  void Join(Toggle& toggle);
  void Leave(Toggle& toggle);
  void TurnOthersOff(Toggle& keep, bool notify);

  std::vector<Ref<Toggle>> toggles_;
};

}  // namespace engine
