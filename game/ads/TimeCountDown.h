#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "game/core/GameClock.h"

// A wall-clock countdown kept in the store, so it runs on while the game is closed: the
// interstitial pacing window. The stored value is the start of the window as round-trip date
// text of local time.
class TimeCountDown {
 public:
  static inline const std::string FIRST_DAY = "FIRST_DAY_CD";
  static inline const std::string FMT = "O";
  static constexpr int64_t ticks = 10'000'000;

  using TimePoint = GameClock::TimePoint;
  using Duration = std::chrono::duration<double>;

  TimeCountDown(std::string key, int32_t secondsLimit, bool doneFirstTime = false);

  const std::string& Key() const { return key; }
  int32_t SecondsLimit() const { return secondsLimit; }
  std::string TimeKey() const { return FIRST_DAY + key; }
  static TimePoint Now() { return GameClock::Now(); }

  // What is stored, or Now when nothing (or an empty text) is.
  TimePoint FirstDay() const;
  void SetFirstDay(TimePoint value) const;
  double TimeOffset() const;
  bool Done() const { return TimeOffset() >= secondsLimit; }
  // Whole seconds left in the current round of the loop.
  std::chrono::seconds CountdownLoop() const;
  std::chrono::seconds Countdown() const;
  // "0:45" under an hour, "01:05:09" from an hour on.
  std::string TimeShow() const;
  bool HasKey() const;

  void CreateKey(std::string newKey);
  void Reset() const;
  void Clear() const;

  std::string key;
  int32_t secondsLimit = 0;
  bool doneFirstTime = false;
  // Notifications a screen may hook; nothing raises them yet.
  std::function<void()> OnCompleted;
  std::function<void()> OnTick;

 private:
  void StoreIfAbsent() const;
  TimePoint Start() const;
};
