#pragma once

#include "game/match/PlayerMove.h"

// The second human paddle of a two-player match, at the top: it claims fingers that touch down
// above its box's lower edge and sits below the finger, as seen from the bottom of the screen.
class Player2Move : public PlayerMove {
  ENGINE_COMPONENT(Player2Move)

 public:
  bool CanMove() override;
  engine::Vector3 Target() override { return TargetFor(-1.0f); }
  void SetID() override;
};
