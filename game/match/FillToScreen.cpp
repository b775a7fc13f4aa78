/*
 * Stretches a sprite over the camera's orthographic view when the component is enabled, finding
 * the sprite and camera itself if they are unset.
 */
#include "game/match/FillToScreen.h"

#include "engine/assets/Reflect.h"
#include "engine/loop/Application.h"
#include "engine/object/Transform.h"

void FillToScreen::Reflect(engine::Reflector& r) {
  r.Field("sprite", sprite);
  r.Field("camera", camera);
}

void FillToScreen::OnEnable() {
  if (!sprite) sprite = GetComponent<engine::SpriteRenderer>();
  if (!camera) camera = engine::Camera::Main(app());
  if (sprite) ResizeSpriteToScreen(*sprite);
}

void FillToScreen::ResizeSpriteToScreen(engine::SpriteRenderer& sr) {
  if (!camera) return;
  // Scale goes back to 1 before measuring; otherwise an earlier stretch would be counted in the
  // size.
  sr.transform().SetLocalScale(engine::Vector3::One());
  engine::Vector2 bounds = sr.WorldSize();
  engine::Vector2 screen = engine::Screen::Size(app());
  if (bounds.x <= 0.0f || bounds.y <= 0.0f || screen.y <= 0.0f) return;
  float s = camera->orthographicSize;
  // Each axis is scaled separately: half-height 8 on 1080 by 1920 shows 9 by 16, so a 3 by 4
  // sprite gets scales 3 and 4.
  sr.transform().SetLocalScale({2.0f * s * screen.x / screen.y / bounds.x, 2.0f * s / bounds.y, 0.0f});
}
