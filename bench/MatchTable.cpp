// Plays autopiloted matches against every bot and up the challenge ladder, headless, and prints
// one table: how often the autopilot wins, how long matches last in game time, how often each
// side shoots on goal, how many tries the ladder's levels take, and how often the puck ended up
// inside something. Each row runs in its own process, side by side.
//
//   build/bench/match_table [--matches N] [--ladder N] [--ladder-from LEVEL] [--seed S] [--rows NAMES]
//
// --rows keeps only the rows named, comma-separated (easy,medium,hard,insane,two-player,ladder),
// for sweeps that change one bot.
// The ladder climbs from the first level unless --ladder-from names another, as the game stores
// it (0 the first; every fifteen levels the next bot, the strongest from 45 on).
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/airhockey/PuckWatch.h"
#include "app/airhockey/ScenarioRunner.h"
#include "app/airhockey/WatchedRun.h"
#include "engine/log/Log.h"
#include "engine/loop/Application.h"
#include "game/core/Settings.h"

namespace {

struct Row {
  std::string name;
  int matches = 0;
  int wins = 0;
  int unfinished = 0;
  double seconds = 0.0;
  double longest = 0.0;
  PuckWatch::Counts counts;
  // The ladder only: the most losses on one level before it was won, and levels won.
  int worstRetries = 0;
  int levelsWon = 0;
  int worstLevel = -1;
};

Row Play(Settings::GameMode mode, Settings::Difficulty difficulty, int matches, uint64_t seed, std::string name,
         int32_t startLevel) {
  engine::Log::SetMinimumLevel(engine::LogLevel::Warning);
  ScenarioRunner::Plan plan;
  plan.mode = mode;
  plan.difficulty = difficulty;
  plan.matches = matches;
  WatchedRun run(plan, seed);
  // The run's store starts empty; the level is saved before the first match is built, and the
  // challenge draws that level's board when it starts.
  if (mode == Settings::GameMode::Challenge && startLevel > 0) Settings::SetCurrentLevel(startLevel);
  engine::Application& app = *run.app;
  ScenarioRunner& runner = *run.runner;
  PuckWatch& watch = *run.watch;
  Row row;
  row.name = std::move(name);
  std::map<int32_t, int> losses;
  runner.onResult = [&](const ScenarioRunner::Result& r) {
    ++row.matches;
    if (r.winner == 0) ++row.unfinished;
    if (r.winner == 1) ++row.wins;
    row.seconds += r.simSeconds;
    row.longest = std::max(row.longest, r.simSeconds);
    watch.TakeMatch();
    if (r.level) {
      if (r.winner == 1) {
        ++row.levelsWon;
      } else {
        if (++losses[*r.level] > row.worstRetries) {
          row.worstRetries = losses[*r.level];
          row.worstLevel = *r.level;
        }
      }
    }
  };
  while (app.IsRunning()) app.Step();
  row.counts = watch.Total();
  return row;
}

std::string Serialise(const Row& r) {
  const PuckWatch::Counts& c = r.counts;
  char line[512];
  std::snprintf(line, sizeof line, "%d %d %d %.3f %.3f %d %d %d %lld %lld %lld %lld %lld %.3f %.3f %.3f %lld %lld\n", r.matches,
                r.wins, r.unfinished, r.seconds, r.longest, r.worstRetries, r.levelsWon, r.worstLevel, static_cast<long long>(c.steps),
                static_cast<long long>(c.insideWall), static_cast<long long>(c.insidePaddle),
                static_cast<long long>(c.insideTrap), static_cast<long long>(c.throughPaddle), c.deepestWall,
                c.deepestPaddle, c.deepestTrap, static_cast<long long>(c.shotsByPlayer1),
                static_cast<long long>(c.shotsByPlayer2));
  return line;
}

bool Parse(const std::string& text, Row& r) {
  PuckWatch::Counts& c = r.counts;
  long long v[10];
  int n = std::sscanf(text.c_str(), "%d %d %d %lf %lf %d %d %d %lld %lld %lld %lld %lld %f %f %f %lld %lld", &r.matches, &r.wins,
                      &r.unfinished, &r.seconds, &r.longest, &r.worstRetries, &r.levelsWon, &r.worstLevel, &v[0], &v[1], &v[2], &v[3],
                      &v[4], &c.deepestWall, &c.deepestPaddle, &c.deepestTrap, &v[5], &v[6]);
  c.steps = v[0];
  c.insideWall = v[1];
  c.insidePaddle = v[2];
  c.insideTrap = v[3];
  c.throughPaddle = v[4];
  c.shotsByPlayer1 = v[5];
  c.shotsByPlayer2 = v[6];
  return n == 18;
}

}  // namespace

int main(int argc, char** argv) {
  int matches = 250;
  int ladder = 100;
  int32_t ladderFrom = 0;
  uint64_t seed = 1;
  std::string rows;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string flag = argv[i];
    if (flag == "--matches") matches = std::atoi(argv[i + 1]);
    else if (flag == "--ladder") ladder = std::atoi(argv[i + 1]);
    else if (flag == "--ladder-from") ladderFrom = std::max(0, std::atoi(argv[i + 1]));
    else if (flag == "--seed") seed = std::strtoull(argv[i + 1], nullptr, 10);
    else if (flag == "--rows") rows = argv[i + 1];
    else {
      std::fprintf(stderr, "usage: match_table [--matches N] [--ladder N] [--ladder-from LEVEL] [--seed S] [--rows NAMES]\n");
      return 2;
    }
  }
  struct Job {
    std::string key;  // what --rows names it by
    std::string name;
    Settings::GameMode mode;
    Settings::Difficulty difficulty;
    int matches;
  };
  std::vector<Job> all{
      {"easy", "easy", Settings::GameMode::OnePlayer, Settings::Difficulty::Easy, matches},
      {"medium", "medium", Settings::GameMode::OnePlayer, Settings::Difficulty::Medium, matches},
      {"hard", "hard", Settings::GameMode::OnePlayer, Settings::Difficulty::Hard, matches},
      {"insane", "insane", Settings::GameMode::OnePlayer, Settings::Difficulty::Insane, matches},
      {"two-player", "two-player", Settings::GameMode::TwoPlayer, Settings::Difficulty::Easy, std::max(1, matches / 10)},
      {"ladder", ladderFrom > 0 ? "ladder from " + std::to_string(ladderFrom) : "ladder", Settings::GameMode::Challenge,
       Settings::Difficulty::Easy, ladder}};
  std::vector<Job> jobs;
  for (const Job& job : all) {
    if (rows.empty() || ("," + rows + ",").find("," + job.key + ",") != std::string::npos) jobs.push_back(job);
  }
  if (jobs.empty()) {
    std::fprintf(stderr, "match_table: --rows '%s' names no row\n", rows.c_str());
    return 2;
  }
  std::vector<std::pair<pid_t, int>> children;
  for (const Job& job : jobs) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return 1;
    pid_t pid = fork();
    if (pid == 0) {
      close(pipeEnds[0]);
      std::string line = Serialise(Play(job.mode, job.difficulty, job.matches, seed, job.name, ladderFrom));
      (void)!write(pipeEnds[1], line.data(), line.size());
      _exit(0);
    }
    close(pipeEnds[1]);
    children.emplace_back(pid, pipeEnds[0]);
  }
  std::printf("| row | matches | autopilot wins | mean s | max s | bot shots/min | player shots/min | worst retries | "
              "inside wall | inside paddle | inside trap | through paddle | deepest |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    std::string text;
    char buffer[512];
    ssize_t n;
    while ((n = read(children[i].second, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    close(children[i].second);
    waitpid(children[i].first, nullptr, 0);
    Row r;
    if (!Parse(text, r) || r.matches == 0) {
      std::printf("| %s | failed |\n", jobs[i].name.c_str());
      continue;
    }
    const PuckWatch::Counts& c = r.counts;
    double minutes = r.seconds / 60.0;
    std::string retries = jobs[i].mode == Settings::GameMode::Challenge
                              ? std::to_string(r.worstRetries) + " (level " + std::to_string(r.worstLevel) + "; " +
                                    std::to_string(r.levelsWon) + " levels won)"
                              : "-";
    std::printf("| %s | %d%s | %.1f%% | %.0f | %.0f | %.2f | %.2f | %s | %lld | %lld | %lld | %lld | %.2f |\n",
                jobs[i].name.c_str(), r.matches, r.unfinished ? (" (" + std::to_string(r.unfinished) + " unfinished)").c_str() : "",
                100.0 * r.wins / r.matches, r.seconds / r.matches, r.longest, c.shotsByPlayer2 / minutes,
                c.shotsByPlayer1 / minutes, retries.c_str(), static_cast<long long>(c.insideWall),
                static_cast<long long>(c.insidePaddle), static_cast<long long>(c.insideTrap),
                static_cast<long long>(c.throughPaddle), std::max({c.deepestWall, c.deepestPaddle, c.deepestTrap}));
  }
  return 0;
}
