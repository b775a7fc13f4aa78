/*
 * Start finds the sprite and then colours it; ChangeColor can be called again for a new hue, and
 * does nothing without a sprite.
 */
#include "game/skins/ColorChange.h"

#include "engine/assets/Reflect.h"
#include "engine/loop/Application.h"

void ColorChange::Reflect(engine::Reflector& r) { r.Field("spriteRenderer", spriteRenderer); }

void ColorChange::Start() {
  if (!spriteRenderer) spriteRenderer = GetComponent<engine::SpriteRenderer>();
  ChangeColor();
}

void ColorChange::ChangeColor() {
  if (!spriteRenderer) return;
  spriteRenderer->color = engine::Color::FromHsv(app().random().Range(0.0f, 1.0f), 1.0f, 1.0f);
}
