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
  // Without the ad network, which would start the game's own services and say so.
  ProgramRun run = RunProgram("SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=detect_leaks=0:abort_on_error=1", "--frames 30 --no-ads");
  ASSERT_EQ(run.status, 0) << run.err;
  std::istringstream lines(run.err);
  std::vector<std::string> noise;
  int rendererLines = 0;
  for (std::string line; std::getline(lines, line);) {
    // The one line on the renderer chosen is the window's, not the sound's.
    if (line.find("Drawing with SDL's") != std::string::npos) {
      ++rendererLines;
    } else if (!line.empty()) {
      noise.push_back(line);
    }
  }
  EXPECT_EQ(rendererLines, 1) << run.err;
  EXPECT_LE(noise.size(), 1u) << run.err;
  for (const std::string& line : noise) EXPECT_NE(line.find("Sound could not start"), std::string::npos) << line;
}

TEST(Window, SaysOnceWhichRendererItDrawsWithAndWhy) {
  struct Case {
    const char* why;
    std::string env;
    std::string args;
    std::string line;
  };
  const Case cases[] = {
      {"asked for", "", "--renderer software", "Drawing with SDL's software renderer: as asked"},
      {"OpenGL told to draw in software", "LIBGL_ALWAYS_SOFTWARE=1", "",
       "Drawing with SDL's software renderer: LIBGL_ALWAYS_SOFTWARE is set"},
      {"the flag over the machine", "LIBGL_ALWAYS_SOFTWARE=1", "--renderer software", "software renderer: as asked"},
  };
  for (const Case& c : cases) {
    ProgramRun run = RunProgram("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 " + c.env,
                                "--frames 5 " + c.args);
    ASSERT_EQ(run.status, 0) << c.why << ": " << run.err;
    std::size_t at = run.err.find(c.line);
    EXPECT_NE(at, std::string::npos) << c.why << ": " << run.err;
    EXPECT_EQ(run.err.find("Drawing with", at + 1), std::string::npos) << c.why << ": one line, not more: " << run.err;
  }
}

}  // namespace
