// How fast the game itself plays: seeded autopilot matches of every mode and difficulty,
// headless, one after another on this thread, timed by the wall clock. Prints game seconds per
// wall second and microseconds per frame for each, then the process's peak resident memory.
//
//   build/bench/match_bench [--matches N] [--seed S]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/airhockey/ScenarioRunner.h"
#include "app/airhockey/WatchedRun.h"
#include "engine/log/Log.h"
#include "engine/loop/Application.h"

namespace {

struct Row {
  const char* name;
  Settings::GameMode mode;
  Settings::Difficulty difficulty;
};

}  // namespace

int main(int argc, char** argv) {
  int matches = 3;
  uint64_t seed = 1;
  for (int i = 1; i < argc; ++i) {
    std::string flag = argv[i];
    // A flag without its value falls through to the usage message and exit code 2, as an unknown
    // one does.
    if (flag == "--matches" && i + 1 < argc) {
      matches = std::atoi(argv[++i]);
    } else if (flag == "--seed" && i + 1 < argc) {
      seed = std::strtoull(argv[++i], nullptr, 10);
    } else {
      std::fprintf(stderr, "usage: match_bench [--matches N] [--seed S]\n");
      return 2;
    }
  }
  engine::Log::SetMinimumLevel(engine::LogLevel::Warning);
  const Row rows[] = {
      {"easy", Settings::GameMode::OnePlayer, Settings::Difficulty::Easy},
      {"medium", Settings::GameMode::OnePlayer, Settings::Difficulty::Medium},
      {"hard", Settings::GameMode::OnePlayer, Settings::Difficulty::Hard},
      {"insane", Settings::GameMode::OnePlayer, Settings::Difficulty::Insane},
      {"two-player", Settings::GameMode::TwoPlayer, Settings::Difficulty::Easy},
      {"challenge", Settings::GameMode::Challenge, Settings::Difficulty::Easy},
  };
  std::printf("| row | matches | frames | game s | wall s | game s per wall s | us per frame |\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  // 0 stands for no row yet; a plain minimum starting there would stay at 0.
  double worst = 0.0;
  for (const Row& row : rows) {
    ScenarioRunner::Plan plan;
    plan.mode = row.mode;
    plan.difficulty = row.difficulty;
    plan.matches = matches;
    // Every row starts a fresh run from the same seed, so its matches don't depend on the rows
    // before it.
    WatchedRun run(plan, seed, false);
    int64_t frames = 0;
    double game = 0.0;
    int played = 0;
    // Called as the stepping loop below finishes matches, so it must be set before that loop
    // starts.
    run.runner->onResult = [&](const ScenarioRunner::Result& r) {
      frames += r.frames;
      game += r.simSeconds;
      ++played;
    };
    // Started after the run is built, so set-up is not part of the pace.
    auto start = std::chrono::steady_clock::now();
    while (run.app->IsRunning()) run.app->Step();
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // 300 game seconds played in 0.5 wall seconds is a pace of 600; if that took 18,000 frames,
    // each cost 27.8 us. The guards give 0 instead of dividing by zero.
    double pace = wall > 0.0 ? game / wall : 0.0;
    double perFrame = frames > 0 ? 1e6 * wall / static_cast<double>(frames) : 0.0;
    worst = worst == 0.0 ? pace : std::min(worst, pace);
    std::printf("| %s | %d | %lld | %.0f | %.2f | %.0f | %.1f |\n", row.name, played, static_cast<long long>(frames), game, wall,
                pace, perFrame);
    // Shows each finished row at once, even when the output goes to a pipe or file.
    std::fflush(stdout);
  }
  rusage usage{};
  // The peak covers the whole process, so it is one figure for all rows together. Linux reports it
  // in kilobytes, hence the division by 1024.
  getrusage(RUSAGE_SELF, &usage);
  std::printf("\nslowest row: %.0f times real time; peak resident memory %.1f MB\n", worst, usage.ru_maxrss / 1024.0);
  return 0;
}
