#pragma once

#include "game/frames/Toggle.h"

// Switches the music (crosswise to its name, see MusicButton).
class SoundButton : public Toggle {
  ENGINE_COMPONENT(SoundButton)

 public:
  bool IsOn() const override;
  void SetIsOn(bool value) override;
};
