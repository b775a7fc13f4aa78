#pragma once

#include <cstdint>

#include "game/rewards/RewardInfo.h"

// The game's currency as a quest reward: `coins` for each step of the multiplier.
class CoinRewardInfo : public RewardInfo {
 public:
  explicit CoinRewardInfo(int32_t coins = 0);
  void GetReward(int32_t multi) override;

  int32_t coins = 0;
};
