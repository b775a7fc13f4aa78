#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <optional>

// The wall clock the game's day and pacing arithmetic reads: the interstitial timer, daily
// rewards. One seam per running game, so a test can set the date instead of waiting for it.
class GameClock {
 public:
  // Time in the store's unit: 100 ns ticks, as the "O" date text carries seven digits of them.
  using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;
  using TimePoint = std::chrono::time_point<std::chrono::system_clock, Ticks>;

  static TimePoint Now();
  // Replaces the system clock for the running game; an empty function puts it back.
  static void Set(std::function<TimePoint()> clock);

  // The round-trip date text of local time: 2024-05-01T10:20:30.1234567+02:00.
  static std::string FormatRoundTrip(TimePoint moment);
  // Exactly that form (an offset of +hh:mm or -hh:mm, or Z); nothing else reads.
  static std::optional<TimePoint> ParseRoundTrip(const std::string& text);
};
