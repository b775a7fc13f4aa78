#include "game/skins/BallSkin.h"

#include "engine/assets/Reflect.h"

void BallSkin::Reflect(engine::Reflector& r) { r.Field("spriteRenderer", spriteRenderer); }

void BallSkin::Awake() {
  if (!spriteRenderer) spriteRenderer = GetComponent<engine::SpriteRenderer>();
}

void BallSkin::OnSkinChanged() {
  const ::BallData* skin = BallData();
  // Before the catalogue has settled on a skin the puck keeps its authored look; the settling
  // announces itself and lands here again.
  if (skin == nullptr || skin->icon.empty() || !spriteRenderer) return;
  spriteRenderer->sprite = skin->icon;
}
