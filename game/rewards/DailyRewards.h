#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Reflect.h"
#include "game/core/GameClock.h"
#include "game/rewards/DailyReward.h"

// The week-long calendar of daily rewards, authored as assets/DailyRewards.json. The cycle
// starts on the first launch (stored under "FIRST_DAY" as round-trip date text); day N is the
// Nth whole day since then, and a launch once the last day has passed starts a new cycle.
class DailyRewards {
 public:
  static inline const std::string FIRST_DAY = "FIRST_DAY";
  static inline const std::string FMT = "O";

  using TimePoint = GameClock::TimePoint;
  using Duration = GameClock::Ticks;

  // Loaded and initialised once per running game; nullptr, with an error, while the asset is
  // missing.
  static DailyRewards* Instance();

  // Entries of the document's "dailyRewards" list become rewards of the kind their "type" names.
  void Reflect(engine::Reflector& r);

  int32_t RewardCount() const { return static_cast<int32_t>(dailyRewards.size()); }
  static TimePoint Now() { return GameClock::Now(); }
  // The start of the cycle; Now while none is stored (or what is stored is no date).
  TimePoint FirstDay() const;
  void SetFirstDay(TimePoint value) const;
  // Whole days since the start of the cycle, negative when the clock stands before it.
  int32_t DayOffset() const;
  // What is left of the current day of the cycle.
  Duration TimeOffset() const;

  void Initialize();
  // Forgets the start of the cycle and every claim.
  void Reset() const;

  std::vector<std::unique_ptr<DailyReward>> dailyRewards;
};
