/*
 * Runs matches from the end-of-frame hook as a small state machine: Starting begins the first
 * match, Playing polls the game until the match ends or runs out of time, Between waits a second
 * and begins the next, and Finished does nothing. BeginMatch records the start frame and both
 * clocks, and EndMatch subtracts them to fill the Result. GiveUp leaves the cycle early and marks
 * the run as failed.
 */
#include "app/airhockey/ScenarioRunner.h"

#include <cstdio>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/airhockey/CommandNames.h"
#include "engine/log/Log.h"
#include "engine/loop/Application.h"
#include "game/core/GameManager.h"
#include "game/frames/StackUI.h"
#include "game/match/Ball.h"
#include "game/match/BaseMove.h"
#include "game/match/Game.h"
#include "game/match/SubGame.h"

std::string ScenarioRunner::Result::ToJson() const {
  nlohmann::ordered_json j;
  j["mode"] = mode;
  j["difficulty"] = difficulty;
  // A missing level, like a winner of 0 below, is written as JSON null, so every line has the same
  // keys.
  j["level"] = level ? nlohmann::ordered_json(*level) : nlohmann::ordered_json();
  j["p1"] = p1;
  j["p2"] = p2;
  j["winner"] = winner > 0 ? nlohmann::ordered_json(winner) : nlohmann::ordered_json();
  j["frames"] = frames;
  j["sim_seconds"] = std::round(simSeconds * 1000.0) / 1000.0;
  j["wall_seconds"] = std::round(wallSeconds * 1000.0) / 1000.0;
  return j.dump();
}

void ScenarioRunner::BeginMatch(engine::Application& app, bool first) {
  if (StackUI* stack = StackUI::Instance()) stack->DismissAllFrames();
  // Read at the start and kept for EndMatch, so the report does not depend on the current level
  // still being the same by then.
  level_ = plan_.mode == Settings::GameMode::Challenge ? std::optional<int32_t>(Settings::CurrentLevel()) : std::nullopt;
  if (first) {
    Settings::SetGameMode(plan_.mode);
    Settings::SetDifficulty(plan_.difficulty);
    if (GameManager* controller = GameManager::Instance()) controller->StartGame();
  } else if (Game* game = Game::Instance()) {
    game->OnReset();
  }
  startFrame_ = app.time().frameCount;
  startTime_ = app.time().time;
  wallStart_ = std::chrono::steady_clock::now();
  phase_ = Phase::Playing;
}

void ScenarioRunner::EndMatch(engine::Application& app, bool finished) {
  Result r;
  r.mode = NameOf(kModeNames, plan_.mode);
  r.difficulty = NameOf(kDifficultyNames, plan_.difficulty);
  r.level = level_;
  Game* game = Game::Instance();
  if (SubGame* mode = game != nullptr ? game->SubGame() : nullptr) {
    r.p1 = mode->P1Score();
    r.p2 = mode->P2Score();
  }
  r.winner = !finished ? 0 : (r.p1 > r.p2 ? 1 : 2);
  r.frames = app.time().frameCount - startFrame_;
  r.simSeconds = app.time().time - startTime_;
  r.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart_).count();
  if (!finished) {
    engine::Vector3 puck = game != nullptr && game->ball ? game->ball->transform().Position() : engine::Vector3{};
    engine::Vector3 p2 = game != nullptr && game->p2 ? game->p2->transform().Position() : engine::Vector3{};
    engine::Log::Error("The match did not end within {} s of play (puck at {}, {}; second paddle at {}, {})",
                       plan_.maxMatchSeconds, puck.x, puck.y, p2.x, p2.y);
  }
  if (plan_.report) {
    std::fputs((r.ToJson() + "\n").c_str(), stdout);
    std::fflush(stdout);
  }
  // The callback runs before done_ goes up, so inside it MatchesDone() is still one short: at the
  // end of the third match it returns 2.
  if (onResult) onResult(r);
  ++done_;
  if (done_ >= plan_.matches) {
    phase_ = Phase::Finished;
    if (plan_.quitAtEnd) app.Quit();
  } else {
    // A moment on the result screen, as a player would have, before the next match.
    phase_ = Phase::Between;
    resumeAt_ = app.time().time + 1.0;
  }
}

void ScenarioRunner::GiveUp(engine::Application& app) {
  failed_ = true;
  phase_ = Phase::Finished;
  app.Quit();
}

void ScenarioRunner::OnFrameEnd(engine::Application& app) {
  switch (phase_) {
    case Phase::Starting:
      // The scene's own start-up (the menu) has run once the first frame is over.
      if (app.time().frameCount >= 1 && Game::Instance() != nullptr) {
        BeginMatch(app, true);
      } else if (app.time().frameCount >= 2) {
        // With no Game after frame 1 the runner waits one more frame, then gives up.
        engine::Log::Error("The game scene has no match controller; there is nothing to play");
        GiveUp(app);
      }
      break;
    case Phase::Playing:
      if (Game* game = Game::Instance(); game == nullptr || game->SubGame() == nullptr) {
        // The match could not be built; the game has said what it lacks and gone to the menu.
        GiveUp(app);
      } else if (GameManager::gameState != GameState::Playing) {
        EndMatch(app, true);
      } else if (app.time().time - startTime_ > plan_.maxMatchSeconds) {
        // A match that ran out of time is still in Playing, so the state is changed here by hand.
        // EndMatch then gets false and reports winner 0, whatever the score.
        GameManager::gameState = GameState::None;
        EndMatch(app, false);
      }
      break;
    case Phase::Between:
      // The slack absorbs rounding in the summed frame times: a clock at 0.9999999999 still counts
      // as having reached 1.0, instead of costing one more frame.
      if (app.time().time + 1e-9 >= resumeAt_) BeginMatch(app, false);
      break;
    case Phase::Finished:
      break;
  }
}
