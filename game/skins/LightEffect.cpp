/*
 * Start settles which sprites are the main one and the glow; a hit by an object tagged "Ball" then
 * spawns a burst in the glow colour and flashes the glow with two chained tweens. The burst needs
 * no glow sprite, while the flash does.
 */
#include "game/skins/LightEffect.h"

#include "engine/assets/Reflect.h"
#include "engine/loop/Application.h"
#include "engine/object/Transform.h"
#include "engine/physics/Collision2D.h"
#include "engine/tween/TweenSystem.h"
#include "game/skins/HitEffect.h"

void LightEffect::Reflect(engine::Reflector& r) {
  r.Field("lightMain", lightMain);
  r.Field("light", light);
}

void LightEffect::Start() {
  if (!lightMain) lightMain = GetComponent<engine::SpriteRenderer>();
  // A glow assigned in the template keeps its authored colour; only one found here is given the
  // main sprite's hue.
  if (light || transform().ChildCount() == 0) return;
  light = transform().Child(0).gameObject().GetComponent<engine::SpriteRenderer>();
  // The glow keeps its own opacity: it is the flash's to raise and lower.
  if (light && lightMain) light->color = lightMain->color.WithAlpha(light->color.a);
}

std::string LightEffect::Effect() const { return HitEffect::Effect(); }

void LightEffect::OnCollisionEnter2D(const engine::Collision2D& collision) {
  if (collision.gameObject == nullptr || !collision.gameObject->CompareTag("Ball")) return;
  engine::Color main = lightMain ? lightMain->color : engine::Color::White();
  HitEffect::Spawn(*this, collision, HitEffect::GlowColor(main));
  Flash();
}

void LightEffect::Flash() {
  if (!light) return;
  // The second fade starts after this call has returned, so the callback holds its own reference
  // and tests it in case the glow is gone by then.
  engine::Ref<engine::SpriteRenderer> glow = light;
  engine::TweenSystem::Of(app()).Fade(*light, 1.0f, kFlashIn).OnComplete([glow] {
    if (glow) engine::TweenSystem::Of(glow->app()).Fade(*glow, 0.0f, kFlashOut);
  });
}
