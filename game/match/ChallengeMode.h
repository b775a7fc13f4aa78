#pragma once

#include "engine/routine/Routine.h"
#include "game/match/SubGame.h"

// The ladder: each level's board and traps come from its stored record, a win moves the
// ladder on, a loss keeps the level as it was for the retry.
class ChallengeMode : public SubGame {
  ENGINE_COMPONENT(ChallengeMode)

 public:
  void StartGame(Game& game) override;
  void GenLevel() override;
  void OnReset() override;
  void P1Win() override;
  void P2Win() override;

 private:
  engine::Routine DelayWin();
  engine::Routine DelayLose();
};
