#include "game/shop/BallItem.h"

#include "engine/assets/Reflect.h"
#include "engine/log/Log.h"
#include "game/ads/Analytics.h"
#include "game/core/EventDispatcher.h"
#include "game/core/IPlayerPrefs.h"
#include "game/core/Settings.h"

namespace {
constexpr void (BallItem::*kRefresh)() = &BallItem::UpdateUI;
}  // namespace

void BallItem::Reflect(engine::Reflector& r) {
  r.Field("icon", icon);
  r.Field("cost", cost);
  r.Field("buyButton", buyButton);
  r.Field("useButton", useButton);
  r.Field("used", used);
  r.Handler("Use", [this] { Use(); });
  r.Handler("Unlock", [this] { Unlock(); });
}

void BallItem::OnEnable() {
  // Equipping any puck, here or in another row, changes which row reads "in use".
  EventDispatcher::Instance().AddListener(EventKey::UNLOCK_BALL, this, kRefresh);
  EventDispatcher::Instance().AddListener(EventKey::USE_BALL, this, kRefresh);
}

void BallItem::OnDisable() {
  EventDispatcher::Instance().RemoveListener(EventKey::UNLOCK_BALL, this, kRefresh);
  EventDispatcher::Instance().RemoveListener(EventKey::USE_BALL, this, kRefresh);
}

void BallItem::UpdateUI(View& owner, const std::any& data) {
  Item::UpdateUI(owner, data);
  if (const auto* skin = std::any_cast<BallData>(&data)) {
    ballData = *skin;
  } else {
    engine::Log::Error("BallItem: row {} was given no puck skin", index);
  }
  if (icon) {
    icon->sprite = ballData.icon;
    icon->SetNativeSize();
  }
  UpdateUI();
}

void BallItem::UpdateUI() {
  ShowOwnership(cost.Get(), ballData.cost, buyButton.Get(), useButton.Get(), used.Get(), ballData.Unlocked(), ballData.Used());
}

void BallItem::Use() {
  ballData.Use();
  UpdateUI();
}

void BallItem::Unlock() {
  if (!Settings::SpentCoin(ballData.cost)) return;
  ballData.Unlock();
  IPlayerPrefs::Save();  // coins paid, skin owned and worn: one commit, kept even if the app dies now
  UpdateUI();
  Analytics::BuyBall(ballData.id);
}
