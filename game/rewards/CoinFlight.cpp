#include "game/rewards/CoinFlight.h"

#include <algorithm>
#include <deque>

#include "engine/object/Ref.h"
#include "game/core/GameSession.h"
#include "game/hud/CoinUI.h"
#include "game/rewards/Collector.h"

namespace {

// Bursts still in the air, oldest first. Coins are alike, so an arrival lands a share of the
// oldest burst, whichever item it was.
struct Burst {
  engine::Ref<CoinUI> counter;
  int32_t coins = 0;
  int32_t items = 0;
};

std::deque<Burst>& InFlight() {
  struct Box {
    std::deque<Burst> bursts;
  };
  return GameSession::Current().Get<Box>().bursts;
}

void Arrived() {
  std::deque<Burst>& bursts = InFlight();
  while (!bursts.empty() && bursts.front().items <= 0) bursts.pop_front();
  if (bursts.empty()) return;
  Burst& burst = bursts.front();
  const int32_t share = burst.items == 1 ? burst.coins : burst.coins / burst.items;
  burst.coins -= share;
  --burst.items;
  if (burst.counter) burst.counter->Land(share);
  if (burst.items == 0) bursts.pop_front();
}

void AllArrived() {
  // Whatever a burst still holds lands with the last item of all.
  for (Burst& burst : InFlight()) {
    if (burst.counter) burst.counter->Land(burst.coins);
  }
  InFlight().clear();
}

}  // namespace

void CoinFlight::Install() {
  CoinUI::SetFlight([](CoinUI& counter, int32_t coins, engine::Vector3 from) { return Fly(counter, coins, from); });
}

bool CoinFlight::Fly(CoinUI& counter, int32_t coins, engine::Vector3 from) {
  Collector* collector = Collector::Instance();
  if (collector == nullptr || coins <= 0) return false;
  const int32_t items = std::min(coins, collector->CountMax);
  if (items <= 0) return false;
  collector->OnStep = Arrived;
  collector->OnComplete = AllArrived;
  InFlight().push_back({engine::Ref<CoinUI>(&counter), coins, items});
  const engine::Vector3 target = counter.WorldPoint();
  for (int32_t i = 0; i < items; ++i) collector->Create(from, target, "");
  return true;
}
