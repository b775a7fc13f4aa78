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
  bool help = false;
};

struct ParseResult {
  Options options;
  std::string error;  // empty when the line was understood
};

ParseResult ParseOptions(const std::vector<std::string>& args);
std::string Usage();
