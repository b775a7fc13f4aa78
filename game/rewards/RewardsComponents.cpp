/*
 * Registers the components of the collect burst, the daily calendar and its menu badge, then
 * installs the coin flight. A new component of this group needs its own line here before templates
 * can name it.
 */
#include "game/rewards/RewardsComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "game/rewards/CoinFlight.h"
#include "game/rewards/Collector.h"
#include "game/rewards/DailyBadge.h"
#include "game/rewards/DailyRewardItem.h"
#include "game/rewards/DailyRewardPopup.h"
#include "game/rewards/DailyRewardView.h"
#include "game/rewards/ItemCollect.h"

void RegisterRewardsComponents(engine::ComponentRegistry& registry) {
  registry.Register<Collector>();
  registry.Register<ItemCollect>();
  registry.Register<DailyRewardView>();
  registry.Register<DailyRewardItem>();
  registry.Register<DailyRewardPopup>();
  registry.Register<DailyBadge>();
  // Coins paid on a screen fly into its counter.
  CoinFlight::Install();
}
