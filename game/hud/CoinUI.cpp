#include "game/hud/CoinUI.h"

#include <algorithm>
#include <string>

#include "engine/assets/Reflect.h"
#include "engine/loop/Application.h"
#include "engine/object/Transform.h"
#include "engine/tween/TweenSystem.h"
#include "game/core/EventDispatcher.h"
#include "game/core/GameSession.h"
#include "game/core/Settings.h"
#include "game/frames/WorldPointOf.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"
#include "engine/object/GameObject.h"

void CoinUI::Reflect(engine::Reflector& r) { r.Field("coinText", coinText); }

void CoinUI::OnEnable() {
  firstPos = transform().LocalPosition();
  OnChanged();
  EventDispatcher::Instance().AddListener(EventKey::OnCoinChanged, this, &CoinUI::OnChanged);
  EventDispatcher::Instance().AddListener(EventKey::NOT_ENOUGH_COIN, this, &CoinUI::NotSpend);
}

void CoinUI::OnDisable() {
  EventDispatcher::Instance().RemoveListener(EventKey::OnCoinChanged, this, &CoinUI::OnChanged);
  EventDispatcher::Instance().RemoveListener(EventKey::NOT_ENOUGH_COIN, this, &CoinUI::NotSpend);
  // Hidden mid-shake, it must come back at rest, or the next activation would remember a
  // displaced position as its own.
  StopShake();
}

void CoinUI::OnChanged() {
  if (coinText) coinText->text = std::to_string(Settings::Coin() - heldBack_);
}

namespace {

CoinUI::Flight& TheFlight() {
  struct Box {
    CoinUI::Flight flight;
  };
  return GameSession::Current().Get<Box>().flight;
}

}  // namespace

void CoinUI::SetFlight(Flight flight) { TheFlight() = std::move(flight); }

void CoinUI::HoldBack(int32_t coins) {
  heldBack_ += std::max(coins, 0);
  OnChanged();
}

void CoinUI::Land(int32_t coins) {
  heldBack_ = std::max(heldBack_ - std::max(coins, 0), 0);
  OnChanged();
}

void CoinUI::Earn(int32_t coins, engine::Vector3 from) {
  if (coins <= 0) return;
  const Flight& flight = TheFlight();
  if (flight && flight(*this, coins, from)) return;
  Land(coins);
}

// The coin sits at the counter's left end.
engine::Vector3 CoinUI::WorldPoint() const { return WorldPointOf(app(), gameObject(), 0.2f); }

void CoinUI::NotSpend() {
  // A refusal during a shake starts over from rest instead of shaking around a displaced point.
  StopShake();
  engine::Ref<CoinUI> self(this);
  shake_ = engine::TweenSystem::Of(app()).ShakePosition(transform(), 0.5f, 15.0f, 10, 90.0f, true).OnComplete([self] {
    if (self) self->transform().SetLocalPosition(self->firstPos);
  });
}

void CoinUI::StopShake() {
  if (!shake_.IsActive()) return;
  shake_.Kill();
  transform().SetLocalPosition(firstPos);
}
