#include "game/rewards/RewardsComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "game/rewards/Collector.h"
#include "game/rewards/ItemCollect.h"

void RegisterRewardsComponents(engine::ComponentRegistry& registry) {
  registry.Register<Collector>();
  registry.Register<ItemCollect>();
}
