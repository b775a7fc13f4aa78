#pragma once

#include <cstdint>
#include <string>

class DailyRewards;

// One day of the calendar. It can be claimed once, and only on its own day of the cycle; what
// the claim pays is the kind's own.
class DailyReward {
 public:
  static inline const std::string DAILY_REWARD = "DAILY_REWARD";

  virtual ~DailyReward() = default;

  virtual std::string Description() const { return description; }
  virtual void Initialize(DailyRewards* rewards, int32_t index);

  // The store key of this day's claim: "DAILY_REWARD" and the day's index.
  std::string Key() const;
  bool GotReward() const;
  void SetGotReward(bool value) const;
  // Not yet claimed, and today is this day of the cycle.
  bool Active() const;
  // Claims the day when it is active; otherwise does nothing.
  virtual void Get();
  // Forgets the claim.
  void Reset() const;

  std::string id;
  std::string sprite;
  std::string description;
  int32_t Index = 0;
  DailyRewards* dailyRewards = nullptr;

 protected:
  virtual void GetReward() = 0;
};
