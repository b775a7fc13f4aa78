/*
 * Adds result screens and analytics to the shared match rules. On a win or loss the base class
 * first ends play, then the screens run as a routine, so the analytics event does not wait for the
 * ad or the screens.
 */
#include "game/match/OnePlayerMode.h"

#include "game/ads/Analytics.h"
#include "game/core/Settings.h"
#include "game/match/MatchEnding.h"

void OnePlayerMode::StartGame(Game& g) {
  SubGame::StartGame(g);
  Analytics::StartLevel(Settings::gameMode, Settings::difficulty);
}

void OnePlayerMode::P1Win() {
  SubGame::P1Win();
  StartRoutine(DelayWin());
  Analytics::LevelFinsh("win", Settings::gameMode, Settings::difficulty);
}

void OnePlayerMode::P2Win() {
  SubGame::P2Win();
  StartRoutine(DelayLose());
  Analytics::LevelFinsh("lose", Settings::gameMode, Settings::difficulty);
}

engine::Routine OnePlayerMode::DelayWin() { return ShowMatchEnding("oneplayer_win", {"WinUI"}); }

engine::Routine OnePlayerMode::DelayLose() { return ShowMatchEnding("oneplayer_lose", {"LoseUI"}); }
