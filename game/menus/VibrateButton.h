#pragma once

#include "game/frames/Toggle.h"

// Switches the goal pulse; read each time a pulse is due, so it raises no event.
class VibrateButton : public Toggle {
  ENGINE_COMPONENT(VibrateButton)

 public:
  bool IsOn() const override;
  void SetIsOn(bool value) override;
};
