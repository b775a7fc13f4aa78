/*
 * Plays complete matches without a window, with the autopilot on the paddles, and checks the
 * results, the puck's position and the finger events. Play is the shared engine: it builds a
 * watched run from a plan and a seed, steps the application until the runner stops it, and gathers
 * what happened into a PlayedRun. The tests then check that record for the bots, two players, the
 * challenge ladder and repeatability. The last test builds its own application instead, because it
 * needs a damaged copy of the assets.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>

#include "app/airhockey/CommandNames.h"
#include "app/airhockey/PuckWatch.h"
#include "app/airhockey/ScenarioRunner.h"
#include "app/airhockey/WatchedRun.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Resources.h"
#include "engine/assets/SceneLoader.h"
#include "engine/log/Log.h"
#include "engine/loop/Application.h"
#include "engine/loop/HeadlessBackend.h"
#include "engine/object/SceneManager.h"
#include "engine/object/Transform.h"
#include "game/GameSetup.h"
#include "game/match/Ball.h"
#include "game/match/Game.h"
#include "support/ScratchFolder.h"

namespace {

// Plays matches headless, as `airhockey --headless --mode ... --autoplay --matches N` does, and
// watches the puck on every frame.
struct PlayedRun {
  // Results are in the order the matches ended, which the ladder test relies on.
  std::vector<ScenarioRunner::Result> results;
  int framesOffTable = 0;
  // The puck inside a wall, paddle or trap, or through a paddle, after any physics step.
  PuckWatch::Counts watched;
  // Touches the autopilot ended somewhere else than where its finger last was.
  int liftsElsewhere = 0;
  // Counted so that a zero in liftsElsewhere means something: without any lifts it would be zero
  // as well.
  int lifts = 0;
  int64_t frames = 0;
};

// The references below point into the WatchedRun, which lives only as long as this call.
// Everything a test needs is therefore copied into the PlayedRun before returning.
PlayedRun Play(Settings::GameMode mode, Settings::Difficulty difficulty, int matches, uint64_t seed) {
  ScenarioRunner::Plan plan;
  plan.mode = mode;
  plan.difficulty = difficulty;
  plan.matches = matches;
  WatchedRun game(plan, seed);
  engine::Application& app = *game.app;
  ScenarioRunner& runner = *game.runner;
  PuckWatch& watch = *game.watch;
  PlayedRun run;
  std::map<int64_t, engine::Vector2> fingers;
  // Set before the first step so that no result is missed. The callback writes into the local run,
  // which is declared after the game but is only touched while the loop below is stepping.
  runner.onResult = [&](const ScenarioRunner::Result& r) { run.results.push_back(r); };
  // Long enough for every match to end well before the runner would call it unfinished.
  for (int64_t i = 0; i < int64_t{matches} * 60 * 1800 && app.IsRunning(); ++i) {
    // Each step is one frame. The cap allows 60 * 1800 = 108000 steps per match, so 324000 for
    // three, and the loop ends sooner once the application stops running.
    app.Step();
    for (const engine::AppEvent& e : app.FrameEvents()) {
      if (e.type == engine::AppEventType::PointerDown || e.type == engine::AppEventType::PointerMove) {
        // Remembers where each pointer was last seen, by its id, so that several fingers can be
        // followed at once.
        fingers[e.pointer] = {e.x, e.y};
      } else if (e.type == engine::AppEventType::PointerUp) {
        ++run.lifts;
        // Compared exactly, without a tolerance: the lift must repeat the coordinates of the last
        // down or move event of that pointer.
        if (fingers[e.pointer] != engine::Vector2{e.x, e.y}) ++run.liftsElsewhere;
      }
    }
    Game* game = Game::Instance();
    // Between scenes there may be no game or no ball yet; such a frame has no puck to judge, but
    // its events were already looked at above.
    if (game == nullptr || !game->ball) continue;
    engine::Vector3 p = game->ball->transform().Position();
    // On the table or in a goal pocket; or parked far away (drifting) while it waits to restart.
    if (!Ball::IsParked(p) && (std::fabs(p.x) > 5.0f || std::fabs(p.y) > 9.6f)) ++run.framesOffTable;
  }
  run.frames = app.time().frameCount;
  run.watched = watch.Total();
  return run;
}

// The step count is checked first because the zeros that follow would also come from a watch that
// never ran. The deepest overlap is printed to show how far off a failure was.
void ExpectThePuckNeverInsideAnything(const PlayedRun& run) {
  const PuckWatch::Counts& c = run.watched;
  EXPECT_GT(c.steps, 0);
  EXPECT_EQ(c.insideWall, 0) << "deepest " << c.deepestWall;
  EXPECT_EQ(c.insidePaddle, 0) << "deepest " << c.deepestPaddle;
  EXPECT_EQ(c.insideTrap, 0) << "deepest " << c.deepestTrap;
  EXPECT_EQ(c.throughPaddle, 0);
}

// One case per bot, so CTest plays them side by side.
class EveryDifficulty : public ::testing::TestWithParam<Settings::Difficulty> {};

// A finished match has one side at exactly 7 and the other below it, so 7-6 passes while 7-7 and
// 8-6 do not.
TEST_P(EveryDifficulty, PlaysToAWinnerWithThePuckOnTheTable) {
  PlayedRun run = Play(Settings::GameMode::OnePlayer, GetParam(), 3, 5);
  ASSERT_EQ(run.results.size(), 3u);
  for (const auto& r : run.results) {
    EXPECT_NE(r.winner, 0) << r.ToJson();
    EXPECT_EQ(std::max(r.p1, r.p2), 7) << r.ToJson();
    EXPECT_LT(std::min(r.p1, r.p2), 7) << r.ToJson();
  }
  EXPECT_EQ(run.framesOffTable, 0);
  ExpectThePuckNeverInsideAnything(run);
  EXPECT_GT(run.lifts, 0) << "the autopilot lets go between matches";
  EXPECT_EQ(run.liftsElsewhere, 0) << "a finger lifts where it is";
}

// The last argument names each case after its difficulty instead of its index, so a single bot can
// be picked out and run by name.
INSTANTIATE_TEST_SUITE_P(Scenario, EveryDifficulty,
                         ::testing::Values(Settings::Difficulty::Easy, Settings::Difficulty::Medium,
                                           Settings::Difficulty::Hard, Settings::Difficulty::Insane),
                         [](const auto& info) { return NameOf(kDifficultyNames, info.param); });

TEST(Scenario, TwoPlayerMatchesEndWithAWinner) {
  PlayedRun two = Play(Settings::GameMode::TwoPlayer, Settings::Difficulty::Easy, 3, 9);
  ASSERT_EQ(two.results.size(), 3u);
  for (const auto& r : two.results) EXPECT_NE(r.winner, 0) << r.ToJson();
  EXPECT_EQ(two.framesOffTable, 0);
  ExpectThePuckNeverInsideAnything(two);
  EXPECT_EQ(two.liftsElsewhere, 0);
}

TEST(Scenario, TheChallengeLadderMovesOnAfterAWinAndRepeatsALoss) {
  PlayedRun ladder = Play(Settings::GameMode::Challenge, Settings::Difficulty::Easy, 6, 9);
  ASSERT_EQ(ladder.results.size(), 6u);
  // Follows the level that each match should be played on. If the results were win, loss, win, the
  // levels would have to be 0, 1, 1, and a fourth match would be on level 2.
  int32_t expectedLevel = 0;
  for (const auto& r : ladder.results) {
    ASSERT_TRUE(r.level.has_value());
    EXPECT_EQ(*r.level, expectedLevel) << "a won level moves on, a lost one is played again";
    EXPECT_NE(r.winner, 0) << r.ToJson();
    if (r.winner == 1) ++expectedLevel;
  }
  EXPECT_EQ(ladder.framesOffTable, 0);
  ExpectThePuckNeverInsideAnything(ladder);
}

TEST(Scenario, TheSameSeedPlaysTheSameMatches) {
  auto lines = [](const PlayedRun& run) {
    std::vector<std::string> out;
    // Taken by copy so the wall time can be cleared without changing the run. Real time differs
    // between two equal runs, and everything else in the line has to match.
    for (auto r : run.results) {
      r.wallSeconds = 0;
      out.push_back(r.ToJson());
    }
    return out;
  };
  PlayedRun a = Play(Settings::GameMode::OnePlayer, Settings::Difficulty::Hard, 2, 3);
  PlayedRun b = Play(Settings::GameMode::OnePlayer, Settings::Difficulty::Hard, 2, 3);
  PlayedRun c = Play(Settings::GameMode::OnePlayer, Settings::Difficulty::Hard, 2, 4);
  EXPECT_EQ(lines(a), lines(b));
  // The other seed must give other lines; otherwise the equality above could hold simply because
  // the seed has no effect.
  EXPECT_NE(lines(a), lines(c));
  ASSERT_FALSE(a.results.empty());
  // Outside the challenge mode the level is written as null, not left out.
  EXPECT_NE(a.results[0].ToJson().find(R"("mode":"one-player","difficulty":"hard","level":null,"p1":)"),
            std::string::npos);
}

// `airhockey --headless --mode ...` on assets whose catalogue is gone: the run ends at once,
// failed, with one error and no match reported.
TEST(Scenario, ABrokenCatalogueEndsTheRunInsteadOfPlayingForever) {
  enginetest::ScratchFolder folder;
  auto real = engine::Resources::FindAssetsRoot();
  ASSERT_TRUE(real.has_value());
  // The damage is done to a copy, so the real assets stay whole for the other tests.
  std::filesystem::copy(*real, folder.path() / "assets", std::filesystem::copy_options::recursive);
  std::filesystem::remove(folder.path() / "assets" / "GameResource.json");
  engine::Application app(std::make_unique<engine::HeadlessBackend>(), 1);
  InstallGame(app);
  // The root has to change before the build list and the scene are loaded, or they would come from
  // the real assets with the catalogue still in place.
  engine::Resources::Of(app).SetRoot(folder.path() / "assets");
  engine::LoadBuildList(engine::SceneManager::Of(app), engine::Resources::Of(app), engine::ComponentRegistry::Of(app));
  engine::SceneManager::Of(app).LoadSceneNow(0);
  ScenarioRunner::Plan plan;
  plan.matches = 3;
  // The application takes ownership of the runner and hands back a reference, which is still
  // needed after the loop to ask whether the run failed.
  auto& runner = app.AddSystem(std::make_unique<ScenarioRunner>(plan));
  int results = 0;
  runner.onResult = [&](const ScenarioRunner::Result&) { ++results; };
  engine::LogCapture capture;
  // The limit of 600 steps turns a run that would wait for ever into a failed check on the next
  // line.
  for (int i = 0; i < 600 && app.IsRunning(); ++i) app.Step();
  EXPECT_FALSE(app.IsRunning()) << "the run is over";
  EXPECT_TRUE(runner.Failed());
  EXPECT_EQ(results, 0);
  // Exactly one, although three matches were planned: the runner must give up at the first and not
  // complain again for each match or frame.
  EXPECT_EQ(capture.Count(engine::LogLevel::Error, "no match can start"), 1);
}

}  // namespace
