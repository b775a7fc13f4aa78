/*
 * Lets the second paddle be steered by keys or a finger through the same stored reading. Update
 * records it once a frame, and Target turns it into a position when a physics step asks. Keys
 * count only while no finger is claimed, and are checked before ReadFingers, which would drop the
 * reading over the HUD.
 */
#include "game/match/Player2Move.h"

#include <SDL_keycode.h>

#include <algorithm>

#include "engine/assets/Reflect.h"
#include "engine/input/Input.h"
#include "engine/loop/Application.h"
#include "engine/object/Transform.h"

void Player2Move::Reflect(engine::Reflector& r) {
  PlayerMove::Reflect(r);
  r.Field("keySpeed", keySpeed);
}

engine::Vector2 Player2Move::KeyDirection() const {
  const engine::Input& input = engine::Input::Of(app());
  auto held = [&](int a, int b) { return input.GetKey(a) || input.GetKey(b); };
  float x = (held(SDLK_RIGHT, SDLK_d) ? 1.0f : 0.0f) - (held(SDLK_LEFT, SDLK_a) ? 1.0f : 0.0f);
  float y = (held(SDLK_UP, SDLK_w) ? 1.0f : 0.0f) - (held(SDLK_DOWN, SDLK_s) ? 1.0f : 0.0f);
  return {x, y};
}

void Player2Move::Update() {
  // Keys steer even while the mouse rests on a button of the HUD.
  engine::Vector2 keys = KeyDirection();
  if (touchID == -1 && keys != engine::Vector2{0.0f, 0.0f}) {
    Hold(Steer{{}, keys});
    return;
  }
  ReadFingers(-1.0f);
}

engine::Vector3 Player2Move::Target() {
  // Zero keys mean a finger reading, and sending them to the base class also keeps the division by
  // length below from meeting zero.
  if (!steer_ || steer_->keys == engine::Vector2{0.0f, 0.0f}) return PlayerMove::Target();
  engine::Vector2 d = steer_->keys;
  float length = d.Magnitude();
  engine::Vector3 p = transform().Position();
  // Asked for in the step, so deltaTime is the step's.
  float step = keySpeed * time().deltaTime / length;
  return {std::clamp(p.x + d.x * step, min.x, max.x), std::clamp(p.y + d.y * step, min.y, max.y), 0.0f};
}

void Player2Move::SetID() {
  engine::Input& input = engine::Input::Of(app());
  if (touchID != -1 || input.TouchCount() == 0) return;
  for (const engine::Touch& t : input.Touches()) {
    if (t.phase == engine::TouchPhase::Began && WorldOf(t.position).y > min.y) touchID = t.fingerId;
  }
}
