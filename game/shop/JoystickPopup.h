#pragma once

#include "game/frames/MonoFrame.h"

// The paddle shop: the coin counter and one row per paddle skin.
class JoystickPopup : public MonoFrame {
  ENGINE_COMPONENT(JoystickPopup)
};
