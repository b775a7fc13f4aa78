#pragma once

#include "engine/object/Ref.h"
#include "game/core/GameSession.h"
#include "game/frames/MonoFrame.h"
#include "game/hud/CoinUI.h"

// The daily-reward calendar's window, opened from the menu's DAILY entry.
class DailyRewardPopup : public MonoFrame {
  ENGINE_COMPONENT(DailyRewardPopup)

 public:
  static DailyRewardPopup* Instance() { return instance.Get(); }

  void Reflect(engine::Reflector& r) override;
  void Awake() override;

  // The purse the claimed coins fly into.
  engine::Ref<CoinUI> coins;

 private:
  static inline SessionRef<DailyRewardPopup> instance;
};
