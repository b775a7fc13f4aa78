#include "game/rewards/CoinRewardInfo.h"

#include <algorithm>
#include <limits>

#include "game/core/Settings.h"

CoinRewardInfo::CoinRewardInfo(int32_t coins) : coins(coins) { RewardType = ::RewardType::Currency; }

void CoinRewardInfo::GetReward(int32_t multi) {
  if (multi <= 0 || coins <= 0) return;
  // A large multiplier pays the most a balance can hold rather than wrapping to a debt.
  int64_t paid = static_cast<int64_t>(coins) * multi;
  Settings::AddCoin(static_cast<int32_t>(std::min<int64_t>(paid, std::numeric_limits<int32_t>::max())));
}
