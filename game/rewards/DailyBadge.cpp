/*
 * Checks the calendar on each update and shows the mark while a day is claimable; it is switched
 * only when its state differs, so a claim clears it at the next update.
 */
#include "game/rewards/DailyBadge.h"

#include "engine/assets/Reflect.h"
#include "game/rewards/DailyRewards.h"

void DailyBadge::Reflect(engine::Reflector& r) { r.Field("badge", badge); }

bool DailyBadge::AnyToClaim() {
  DailyRewards* calendar = DailyRewards::Instance();
  if (calendar == nullptr) return false;
  for (const auto& reward : calendar->dailyRewards) {
    if (reward && reward->Active()) return true;
  }
  return false;
}

void DailyBadge::Update() {
  if (!badge) return;
  const bool show = AnyToClaim();
  if (badge->ActiveSelf() != show) badge->SetActive(show);
}
