/*
 * Adds analytics and the ending popup to the base mode's start and win handling, which runs first.
 */
#include "game/match/TwoPlayerMode.h"

#include "game/ads/Analytics.h"
#include "game/core/Settings.h"
#include "game/match/MatchEnding.h"

void TwoPlayerMode::StartGame(Game& g) {
  SubGame::StartGame(g);
  Analytics::StartLevel(Settings::gameMode);
}

void TwoPlayerMode::P1Win() {
  SubGame::P1Win();
  StartRoutine(DelayFinish());
  Analytics::LevelFinsh(Settings::gameMode);
}

void TwoPlayerMode::P2Win() {
  SubGame::P2Win();
  StartRoutine(DelayFinish());
  Analytics::LevelFinsh(Settings::gameMode);
}

// Either win shows the same popup, which works out both results from the scores.
engine::Routine TwoPlayerMode::DelayFinish() { return ShowMatchEnding("twoplayer_finish", {"FinishPopup"}); }
