#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/rewards/RewardInfo.h"

// One level of a quest: how much progress it needs and what claiming it pays.
struct QuestInfo {
  std::string Description;
  int32_t Needed = 0;
  std::vector<std::shared_ptr<::RewardInfo>> RewardInfo;
};
