#pragma once

#include "engine/routine/Routine.h"
#include "game/match/SubGame.h"

// Two people on one screen; one popup tells both how it went.
class TwoPlayerMode : public SubGame {
  ENGINE_COMPONENT(TwoPlayerMode)

 public:
  void StartGame(Game& game) override;
  void P1Win() override;
  void P2Win() override;

 private:
  engine::Routine DelayFinish();
};
