/*
 * Makes the window reachable through Instance once it awakes, so a claimed day can find the purse.
 */
#include "game/rewards/DailyRewardPopup.h"

#include "engine/assets/Reflect.h"

void DailyRewardPopup::Reflect(engine::Reflector& r) {
  MonoFrame::Reflect(r);
  r.Field("coins", coins);
}

void DailyRewardPopup::Awake() {
  MonoFrame::Awake();
  instance = this;
}
