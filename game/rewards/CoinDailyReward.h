#pragma once

#include <cstdint>

#include "game/rewards/DailyReward.h"

// A day of the calendar that pays coins; the screen flies them in.
class CoinDailyReward : public DailyReward {
 public:
  int32_t coin = 0;

 protected:
  void GetReward() override;
};
