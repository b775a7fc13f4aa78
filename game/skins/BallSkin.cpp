#include "game/skins/BallSkin.h"

#include "engine/assets/Reflect.h"
#include "game/core/EventDispatcher.h"
#include "game/core/GameResource.h"

void BallSkin::Reflect(engine::Reflector& r) { r.Field("spriteRenderer", spriteRenderer); }

void BallSkin::Awake() {
  if (!spriteRenderer) spriteRenderer = GetComponent<engine::SpriteRenderer>();
}

void BallSkin::OnEnable() {
  EventDispatcher::Instance().AddListener(EventKey::USE_BALL, this, &BallSkin::OnSkinChanged);
  OnSkinChanged();
}

void BallSkin::OnDisable() {
  EventDispatcher::Instance().RemoveListener(EventKey::USE_BALL, this, &BallSkin::OnSkinChanged);
}

const BallData* BallSkin::BallData() const {
  const GameResource* resource = GameResource::Instance();
  return resource != nullptr ? resource->CurrentBallData() : nullptr;
}

void BallSkin::OnSkinChanged() {
  const ::BallData* skin = BallData();
  // Before the catalogue has settled on a skin the puck keeps its authored look; the settling
  // announces itself and lands here again.
  if (skin == nullptr || skin->icon.empty() || !spriteRenderer) return;
  spriteRenderer->sprite = skin->icon;
}
