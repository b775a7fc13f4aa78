/*
 * Plays the ladder from a stored level record, which GenLevel turns into a board and traps. A
 * record is generated when none is stored and after a win; a loss leaves it alone, so the next
 * GenLevel reads the same one.
 */
#include "game/match/ChallengeMode.h"

#include <algorithm>

#include "game/ads/Analytics.h"
#include "game/core/GameResource.h"
#include "game/core/IPlayerPrefs.h"
#include "game/core/LevelData.h"
#include "game/core/Settings.h"
#include "game/match/Ball.h"
#include "game/match/Game.h"
#include "game/match/GameLoader.h"
#include "game/match/MatchEnding.h"

void ChallengeMode::StartGame(Game& g) {
  game = &g;
  GenLevel();
  p1Score = 0;
  p2Score = 0;
  Analytics::StartLevel(Settings::CurrentLevel(), Settings::gameMode);
}

void ChallengeMode::GenLevel() {
  if (!Settings::LevelData()) {
    if (auto fresh = LevelData::Generate()) Settings::SetLevelData(*fresh);
  }
  // Read back after the attempt above, because generating may yield nothing; then no board is
  // built.
  std::optional<LevelData> record = Settings::LevelData();
  GameResource* catalogue = GameResource::Instance();
  if (!record || catalogue == nullptr || !game || !game->gameLoader) return;
  if (!catalogue->boards.empty()) {
    int last = static_cast<int>(catalogue->boards.size()) - 1;
    // The clamp keeps a stored index within the catalogue: with 3 boards, 5 becomes 2 and -1
    // becomes 0.
    game->gameLoader->GenBoard(catalogue->boards[static_cast<std::size_t>(std::clamp(record->boardIndex, 0, last))]);
  }
  game->gameLoader->GenTrap(record->trapsIndex);
  // The traps are built around the puck wherever it lay: it starts afresh, clear of them.
  if (game->ball) game->ball->OnReset();
}

void ChallengeMode::OnReset() {
  p1Score = 0;
  p2Score = 0;
  GenLevel();
}

// The win is reported under the level just played, so this comes before the ladder moves on. If no
// new record can be generated, the old one stays.
void ChallengeMode::P1Win() {
  SubGame::P1Win();
  int32_t level = Settings::CurrentLevel();
  Analytics::LevelFinsh("win", level, Settings::gameMode);
  Settings::SetCurrentLevel(Settings::LevelAfter(level));
  if (auto next = LevelData::Generate()) Settings::SetLevelData(*next);
  IPlayerPrefs::Save();  // the level won and the next board, in one commit
  StartRoutine(DelayWin());
  if (game) game->GenBot();
}

void ChallengeMode::P2Win() {
  SubGame::P2Win();
  StartRoutine(DelayLose());
  if (game) game->GenBot();
  Analytics::LevelFinsh("lose", Settings::CurrentLevel(), Settings::gameMode);
}

// A plain function, not a coroutine: its body runs at the call in P1Win, after the level has moved
// on, so the 10 is compared with the new level and not the one just won.
engine::Routine ChallengeMode::DelayWin() {
  std::vector<std::string> frames{"WinUI"};
  if (Settings::CurrentLevel() == 10) frames.push_back("RateMePopup");
  return ShowMatchEnding("challenge_win", std::move(frames));
}

engine::Routine ChallengeMode::DelayLose() { return ShowMatchEnding("challenge_lose", {"LoseUI"}); }
