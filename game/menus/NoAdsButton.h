#pragma once

#include "game/frames/Toggle.h"

// The developer's no-ads switch: on, no banner or interstitial shows (rewarded videos still
// do). Its row shows only in developer mode.
class NoAdsButton : public Toggle {
  ENGINE_COMPONENT(NoAdsButton)

 public:
  void Awake() override;
  bool IsOn() const override;
  void SetIsOn(bool value) override;

  // The row that holds the switch, hidden outside developer mode.
  engine::Ref<engine::GameObject> row;
  void Reflect(engine::Reflector& r) override;
};
