/*
 * Pushes a paddle's centre out of the area around a trap's box collider. PushOutBy turns the point
 * into the bar's own frame, PushOutLocal solves it there for an axis-aligned box at the origin,
 * and the result is turned back to world space. Near uses the same path and just asks whether the
 * point moved. With no box, or a disabled one, points pass through unchanged.
 */
#include "game/match/PaddleKeepOut.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/Reflect.h"
#include "engine/math/Mathf.h"
#include "engine/object/GameObject.h"
#include "engine/object/Transform.h"
#include "engine/physics/Collider2D.h"

void PaddleKeepOut::Reflect(engine::Reflector& r) {
  r.Field("room", room);
  r.Field("sweep", sweep);
}

// Recomputes the frame only when the transform's stamp or the box's size, offset or angle differs
// from the cached one. Anything new that the frame depends on must join this comparison, or
// paddles will be kept out of an outdated area.
const PaddleKeepOut::Frame& PaddleKeepOut::FrameOf(const engine::BoxCollider2D& box) const {
  uint64_t stamp = transform().WorldStamp();
  if (frame_.box == &box && frame_.stamp == stamp && frame_.size == box.Size() && frame_.offset == box.Offset() &&
      frame_.boxAngle == box.Angle()) {
    return frame_;
  }
  engine::Vector3 scale = transform().LossyScale();
  frame_.half = {0.5f * box.Size().x * std::fabs(scale.x), 0.5f * box.Size().y * std::fabs(scale.y)};
  // Worked out in the bar's own frame: a vertical slider is a horizontal bar turned a quarter.
  float angle = (transform().EulerAngles().z + box.Angle()) * engine::Mathf::Deg2Rad;
  frame_.c = std::cos(angle);
  frame_.s = std::sin(angle);
  float c = frame_.c;
  float s = frame_.s;
  engine::Vector2 offset{box.Offset().x * scale.x, box.Offset().y * scale.y};
  frame_.centre = transform().Position().XY() + engine::Vector2{c * offset.x - s * offset.y, s * offset.x + c * offset.y};
  frame_.box = &box;
  frame_.stamp = stamp;
  frame_.size = box.Size();
  frame_.offset = box.Offset();
  frame_.boxAngle = box.Angle();
  return frame_;
}

engine::Vector2 PaddleKeepOut::PushOutBy(engine::Vector2 point, float clear, std::optional<engine::Vector2> from, bool across) const {
  auto* box = GetComponent<engine::BoxCollider2D>();
  if (box == nullptr || !box->Enabled()) return point;
  const Frame& frame = FrameOf(*box);
  engine::Vector2 half = frame.half;
  float c = frame.c;
  float s = frame.s;
  engine::Vector2 centre = frame.centre;
  auto toWorld = [&](engine::Vector2 v) { return engine::Vector2{c * v.x - s * v.y, s * v.x + c * v.y}; };
  auto toLocal = [&](engine::Vector2 v) {
    engine::Vector2 w = v - centre;
    return engine::Vector2{c * w.x + s * w.y, -s * w.x + c * w.y};
  };
  engine::Vector2 q = toLocal(point);
  std::optional<engine::Vector2> fromLocal;
  if (from) fromLocal = toLocal(*from);
  engine::Vector2 local = PushOutLocal(q, half, clear, fromLocal, across);
  // An unmoved point is returned as it came, because rounding on the way back could shift it
  // slightly and make Near report a trap that is out of reach.
  return local == q ? point : centre + toWorld(local);
}

engine::Vector2 PaddleKeepOut::PushOutLocal(engine::Vector2 q, engine::Vector2 half, float clear, std::optional<engine::Vector2> from, bool across) const {
  engine::Vector2 centre{};
  engine::Vector2 point = q;
  if (sweep) {
    // Half the diagonal plus the clearance: a half size of 3 by 4 with clearance 1 keeps centres 6
    // away from the middle.
    float reach = half.Magnitude() + clear;
    float d = q.Magnitude();
    if (d >= reach) return point;
    // A point on the centre has no direction of its own, so it is sent straight up instead of
    // dividing by zero.
    engine::Vector2 away = d > 1e-5f ? q / d : engine::Vector2{0.0f, point.y < centre.y ? -1.0f : 1.0f};
    return centre + away * reach;
  }
  // The box grown by `clear` with rounded corners, as the set of centres a paddle may not take.
  engine::Vector2 over{std::fabs(q.x) - half.x, std::fabs(q.y) - half.y};
  float sx = q.x < 0.0f ? -1.0f : 1.0f;
  float sy = q.y < 0.0f ? -1.0f : 1.0f;
  // At least `clear` outside on either axis is already free, whatever `from` says.
  if (over.x >= clear || over.y >= clear) return point;
  if (across) {
    // Past the long sides of the bar: the paddle's own side, or else whichever is nearer.
    if (from) {
      sx = from->x < 0.0f ? -1.0f : 1.0f;
      sy = from->y < 0.0f ? -1.0f : 1.0f;
    }
    if (half.x >= half.y) return {point.x, centre.y + sy * (half.y + clear)};
    return {centre.x + sx * (half.x + clear), point.y};
  }
  if (from) {
    engine::Vector2 f = *from;
    engine::Vector2 fromOver{std::fabs(f.x) - half.x, std::fabs(f.y) - half.y};
    // Only a paddle outside the bare box has a side to keep. With half size {2, 0.25}, clearance 1
    // and the paddle at {0, 3}, a target of {0.5, -0.5} comes back as {0.5, 1.25}; without `from`
    // it would leave by the nearer side, at {0.5, -1.25}.
    if (fromOver.x > 0.0f || fromOver.y > 0.0f) {
      // Seen from the paddle's own quadrant of the bar.
      float fx = f.x < 0.0f ? -1.0f : 1.0f;
      float fy = f.y < 0.0f ? -1.0f : 1.0f;
      engine::Vector2 m{q.x * fx - half.x, q.y * fy - half.y};
      if (m.x > 0.0f && m.y > 0.0f) {
        float d = m.Magnitude();
        if (d >= clear) return point;
        engine::Vector2 out = m * (clear / d);
        return {fx * (half.x + out.x), fy * (half.y + out.y)};
      }
      bool alongY = fromOver.x <= 0.0f || (fromOver.y > 0.0f && m.y >= m.x);
      if (alongY) return {point.x, fy * (half.y + clear)};
      return {fx * (half.x + clear), point.y};
    }
  }
  // Beyond a corner the distance to the corner itself counts: an overshoot of {0.3, 0.4} with
  // clearance 1 is stretched from length 0.5 to {0.6, 0.8}.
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
