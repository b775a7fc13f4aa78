#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the command line asked of the game.
struct Options {
  bool headless = false;
  std::optional<int64_t> frames;
  std::optional<uint64_t> seed;
  std::optional<std::string> profile;
  std::optional<std::string> screenshot;  // PNG file
  double at = 0.0;                        // seconds of the run when the screenshot is taken
  std::optional<double> atResult;         // or this long after the last match's result screen opens
  std::optional<std::string> show;        // a window to open over the menu (BallPopup, SettingPopup...)
  int width = 1080;                       // screenshot size, and the headless screen's
  int height = 1920;
  std::optional<std::string> mode;   // one-player | two-player | challenge: start a match at once
  std::string difficulty = "easy";   // easy | medium | hard | insane
  bool autoplay = false;
  int matches = 1;
  bool report = false;
  bool help = false;
};

struct ParseResult {
  Options options;
  std::string error;  // empty when the line was understood
};

ParseResult ParseOptions(const std::vector<std::string>& args);
std::string Usage();
