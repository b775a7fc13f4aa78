#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/loop/FrameSystem.h"
#include "game/core/Settings.h"

// Starts matches without the menus, watches them to their end, replays (or, in a challenge,
// goes on to the next level) and reports one line of JSON per match.
class ScenarioRunner : public engine::FrameSystem {
 public:
  struct Plan {
    Settings::GameMode mode = Settings::GameMode::OnePlayer;
    Settings::Difficulty difficulty = Settings::Difficulty::Easy;
    int matches = 1;
    bool report = false;
    // A match that has not ended after this much game time is reported as unfinished.
    double maxMatchSeconds = 1800.0;
    // Otherwise the run stays on the last result screen (for a picture of it).
    bool quitAtEnd = true;
  };
  struct Result {
    std::string mode;
    std::string difficulty;
    std::optional<int32_t> level;
    int32_t p1 = 0;
    int32_t p2 = 0;
    int winner = 0;  // 0: unfinished
    int64_t frames = 0;
    double simSeconds = 0.0;
    double wallSeconds = 0.0;
    std::string ToJson() const;
  };

  explicit ScenarioRunner(Plan plan) : plan_(plan) {}

  void OnFrameEnd(engine::Application& app) override;

  int MatchesDone() const { return done_; }
  // The run stopped because no match could be played (a broken catalogue or scene).
  bool Failed() const { return failed_; }
  // Called for every finished match (the report line goes to standard output besides).
  std::function<void(const Result&)> onResult;

 private:
  enum class Phase { Starting, Playing, Between, Finished };
  void BeginMatch(engine::Application& app, bool first);
  void EndMatch(engine::Application& app, bool finished);
  void GiveUp(engine::Application& app);

  Plan plan_;
  Phase phase_ = Phase::Starting;
  int done_ = 0;
  bool failed_ = false;
  int64_t startFrame_ = 0;
  double startTime_ = 0.0;
  double resumeAt_ = 0.0;
  std::optional<int32_t> level_;
  std::chrono::steady_clock::time_point wallStart_;
};
