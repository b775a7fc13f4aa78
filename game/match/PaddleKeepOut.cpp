#include "game/match/PaddleKeepOut.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/Reflect.h"
#include "engine/object/GameObject.h"
#include "engine/object/Transform.h"
#include "engine/physics/Collider2D.h"

void PaddleKeepOut::Reflect(engine::Reflector& r) {
  r.Field("room", room);
  r.Field("sweep", sweep);
}

engine::Vector2 PaddleKeepOut::PushOutBy(engine::Vector2 point, float clear, bool across) const {
  auto* box = GetComponent<engine::BoxCollider2D>();
  if (box == nullptr || !box->Enabled()) return point;
  engine::Vector3 scale = transform().LossyScale();
  engine::Vector2 half{0.5f * box->Size().x * std::fabs(scale.x), 0.5f * box->Size().y * std::fabs(scale.y)};
  engine::Vector2 centre = transform().Position().XY() + engine::Vector2{box->Offset().x * scale.x, box->Offset().y * scale.y};
  engine::Vector2 q = point - centre;
  if (sweep) {
    float reach = half.Magnitude() + clear;
    float d = q.Magnitude();
    if (d >= reach) return point;
    engine::Vector2 away = d > 1e-5f ? q / d : engine::Vector2{0.0f, point.y < centre.y ? -1.0f : 1.0f};
    return centre + away * reach;
  }
  // The box grown by `clear` with rounded corners, as the set of centres a paddle may not take.
  engine::Vector2 over{std::fabs(q.x) - half.x, std::fabs(q.y) - half.y};
  float sx = q.x < 0.0f ? -1.0f : 1.0f;
  float sy = q.y < 0.0f ? -1.0f : 1.0f;
  if (over.x >= clear || over.y >= clear) return point;
  if (across) {
    // Past the long sides of the bar, whichever is nearer.
    if (half.x >= half.y) return {point.x, centre.y + sy * (half.y + clear)};
    return {centre.x + sx * (half.x + clear), point.y};
  }
  if (over.x > 0.0f && over.y > 0.0f) {
    engine::Vector2 corner{over.x, over.y};
    float d = corner.Magnitude();
    if (d >= clear) return point;
    engine::Vector2 out = corner * (clear / d);
    return centre + engine::Vector2{sx * (half.x + out.x), sy * (half.y + out.y)};
  }
  // Out through the nearer side.
  if (clear - over.x < clear - over.y) return {centre.x + sx * (half.x + clear), point.y};
  return {point.x, centre.y + sy * (half.y + clear)};
}
