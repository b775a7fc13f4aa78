/*
 * Pays the day's coins into the balance kept by Settings.
 */
#include "game/rewards/CoinDailyReward.h"

#include "engine/log/Log.h"
#include "game/core/Settings.h"

void CoinDailyReward::GetReward() {
  engine::Log::Info("Got ok");
  Settings::AddCoin(coin);
}
