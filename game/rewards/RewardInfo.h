#pragma once

#include <cstdint>
#include <string>

#include "game/rewards/RewardType.h"

// One thing a quest level pays; `multi` scales it (a doubled claim after a video, say).
class RewardInfo {
 public:
  virtual ~RewardInfo() = default;
  virtual void GetReward(int32_t multi) = 0;

  ::RewardType RewardType = ::RewardType::Default;
  int32_t Index = 0;
  std::string Key;
};
