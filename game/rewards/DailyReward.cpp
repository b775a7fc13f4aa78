#include "game/rewards/DailyReward.h"

#include "game/core/IPlayerPrefs.h"
#include "game/rewards/DailyRewards.h"

void DailyReward::Initialize(DailyRewards* rewards, int32_t index) {
  dailyRewards = rewards;
  Index = index;
}

std::string DailyReward::Key() const { return DAILY_REWARD + std::to_string(Index); }

bool DailyReward::GotReward() const { return IPlayerPrefs::GetInt(Key()) == 1; }

void DailyReward::SetGotReward(bool value) const { IPlayerPrefs::SetInt(Key(), value ? 1 : 0); }

bool DailyReward::Active() const {
  return IPlayerPrefs::GetInt(Key(), 0) != 1 && dailyRewards != nullptr && dailyRewards->DayOffset() == Index;
}

void DailyReward::Get() {
  if (!Active()) return;
  // The claim reaches the disk before the pay: a game killed in between loses one day's coins
  // rather than paying them twice.
  SetGotReward(true);
  IPlayerPrefs::Save();
  GetReward();
}

void DailyReward::Reset() const { IPlayerPrefs::DeleteKey(Key()); }
