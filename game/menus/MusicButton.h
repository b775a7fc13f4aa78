#pragma once

#include "game/frames/Toggle.h"

// The effects switch, despite its name: the two sound buttons are crosswise to their names,
// and the settings screen is laid out for that pairing.
class MusicButton : public Toggle {
  ENGINE_COMPONENT(MusicButton)

 public:
  bool IsOn() const override;
  void SetIsOn(bool value) override;
};
