#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "support/ScratchFolder.h"

// The program started for a window, as a player starts it, in its own process.

namespace {

struct ProgramRun {
  int status = -1;  // the exit code, or -1 when it did not exit by itself
  std::string err;  // what it wrote to standard error
};

// `env` goes before the program (VAR=value ..., or env's own -u VAR); a run that hangs is cut
// after 60 s and counts as not exiting.
ProgramRun RunProgram(const std::string& env, const std::string& args) {
  enginetest::ScratchFolder profile("airhockey-window");
  std::string command = "env " + env + " timeout 60 '" AIRHOCKEY_PROGRAM "' --profile '" + profile.path().string() + "' " + args +
                        " 2>&1 >/dev/null";
  ProgramRun run;
  FILE* out = popen(command.c_str(), "r");
  if (out == nullptr) return run;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, out) != nullptr) run.err += buffer;
  int status = pclose(out);
  if (WIFEXITED(status) && WEXITSTATUS(status) != 124) run.status = WEXITSTATUS(status);
  return run;
}

TEST(Window, OneThatCannotOpenSaysSoAndSuggestsHeadless) {
  struct Case {
    const char* where;
    std::string env;
  };
  // No such video driver; and no display at all, where SDL would draw into an invisible
  // offscreen window for ever (given frames, so that a run that wrongly goes on still ends).
  for (const Case& c : {Case{"an unknown video driver", "SDL_VIDEODRIVER=nonexistent"},
                        Case{"no display", "-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER"}}) {
    ProgramRun run = RunProgram(c.env, "--frames 120");
    EXPECT_NE(run.status, 0) << c.where << ": " << run.err;
    EXPECT_NE(run.status, -1) << c.where << ": it never exited";
    EXPECT_NE(run.err.find("--headless"), std::string::npos) << c.where << ": " << run.err;
  }
}

// On a machine without a sound card, the sound libraries' own complaints stay out of the way:
// one line says the game plays silently.
TEST(Window, TheSoundSystemSaysAtMostOneLineAtStart) {
  // Under the sanitizers the leak check stays off for this one: a window's display libraries
  // keep a few allocations of their own to the end. Headless runs and the engine's own window
  // test keep the check.
  ProgramRun run = RunProgram("SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=detect_leaks=0:abort_on_error=1", "--frames 30");
  ASSERT_EQ(run.status, 0) << run.err;
  std::istringstream lines(run.err);
  std::vector<std::string> noise;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) noise.push_back(line);
  }
  EXPECT_LE(noise.size(), 1u) << run.err;
  for (const std::string& line : noise) EXPECT_NE(line.find("Sound could not start"), std::string::npos) << line;
}

}  // namespace
