/*
 * Shows a puck skin's picture at its native size and reports its purchase; SkinItem supplies the
 * row's controls.
 */
#include "game/shop/BallItem.h"

#include "engine/assets/Reflect.h"
#include "game/ads/Analytics.h"

void BallItem::Reflect(engine::Reflector& r) {
  r.Field("icon", icon);
  ReflectControls(r);
}

void BallItem::ShowSkin() {
  if (!icon) return;
  icon->sprite = ballData.icon;
  icon->SetNativeSize();
}

void BallItem::LogPurchase() { Analytics::BuyBall(ballData.id); }
