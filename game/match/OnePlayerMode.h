#pragma once

#include "engine/routine/Routine.h"
#include "game/match/SubGame.h"

// A match against a bot of the chosen difficulty; the bot stays for every replay.
class OnePlayerMode : public SubGame {
  ENGINE_COMPONENT(OnePlayerMode)

 public:
  void StartGame(Game& game) override;
  void P1Win() override;
  void P2Win() override;

 private:
  engine::Routine DelayWin();
  engine::Routine DelayLose();
};
