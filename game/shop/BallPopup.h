#pragma once

#include "game/frames/MonoFrame.h"

// The puck shop: the coin counter and one row per puck skin.
class BallPopup : public MonoFrame {
  ENGINE_COMPONENT(BallPopup)
};
