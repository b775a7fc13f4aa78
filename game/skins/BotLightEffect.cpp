/*
 * Start fills in the object's own sprite when none was assigned, and each collision with an object
 * carrying a Ball component spawns a burst through HitEffect, coloured from that sprite.
 */
#include "game/skins/BotLightEffect.h"

#include "engine/assets/Reflect.h"
#include "engine/physics/Collision2D.h"
#include "game/match/Ball.h"
#include "game/skins/HitEffect.h"

void BotLightEffect::Reflect(engine::Reflector& r) { r.Field("lightMain", lightMain); }

void BotLightEffect::Start() {
  if (!lightMain) lightMain = GetComponent<engine::SpriteRenderer>();
}

std::string BotLightEffect::Effect() const { return HitEffect::Effect(); }

void BotLightEffect::OnCollisionEnter2D(const engine::Collision2D& collision) {
  if (collision.gameObject == nullptr || collision.gameObject->GetComponent<Ball>() == nullptr) return;
  // The colour is read at the strike, so a later recolouring of the sprite shows in the next
  // burst; white stands in when there is no sprite.
  engine::Color main = lightMain ? lightMain->color : engine::Color::White();
  HitEffect::Spawn(*this, collision, HitEffect::GlowColor(main));
}
