#pragma once

#include <cstdint>
#include <memory>

#include "app/airhockey/PuckWatch.h"
#include "app/airhockey/ScenarioRunner.h"
#include "engine/loop/Application.h"

// A headless game on the real assets and game scene that plays `plan` with the autopilot at
// player 1 and the puck watched: what the long-run tests and the bots' table both run. The
// match benchmark leaves the watch out (`watched` false), to time the game alone.
struct WatchedRun {
  WatchedRun(const ScenarioRunner::Plan& plan, uint64_t seed, bool watched = true);

  std::unique_ptr<engine::Application> app;
  ScenarioRunner* runner = nullptr;
  PuckWatch* watch = nullptr;  // nothing when not watched
};
