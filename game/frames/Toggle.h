#pragma once

#include "engine/object/Component.h"
#include "engine/object/Ref.h"

// An on/off switch of the settings popup: `on` shows while the setting holds, `off` while it
// does not. The setting itself lives in the store, so a switch shown later is always current.
class Toggle : public engine::Component {
 public:
  void Reflect(engine::Reflector& r) override;
  void OnEnable() override { Show(); }

  virtual bool IsOn() const = 0;
  virtual void SetIsOn(bool value) = 0;

  void Show();
  void OnClick();

  engine::Ref<engine::GameObject> on;
  engine::Ref<engine::GameObject> off;
};
