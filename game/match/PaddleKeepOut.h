#pragma once

#include <cstdint>
#include <optional>

#include "engine/math/Vector2.h"
#include "engine/object/Component.h"

namespace engine {
class BoxCollider2D;
}

// Where no paddle may stand: around a trap, far enough that the puck always has room between
// the trap and a paddle. Paddles and traps are both moved bodies, which never push each other,
// so without this a puck between them would be crushed.
class PaddleKeepOut : public engine::Component {
  ENGINE_COMPONENT(PaddleKeepOut)

 public:
  void Reflect(engine::Reflector& r) override;

  // `point` (a paddle's centre, of a paddle this wide) moved out of the area, on the side where
  // the paddle stands now (`from`): a target beyond a bar leaves the paddle on its own side rather
  // than jump it across. `across` pushes it out across the trap's length only (up or down past a
  // horizontal bar): for a paddle that the trap has pinned against its bounds.
  engine::Vector2 PushOut(engine::Vector2 point, float paddleRadius, std::optional<engine::Vector2> from = {}, bool across = false) const {
    return PushOutBy(point, paddleRadius + room, from, across);
  }
  // Whether the trap (all it sweeps, for a spinning one) comes within `distance` of the point.
  bool Near(engine::Vector2 point, float distance) const { return PushOutBy(point, distance) != point; }

  // Between the trap and a paddle's edge: the puck's width and a margin.
  float room = 1.0f;
  // A spinning trap keeps paddles out of the whole circle it sweeps, not just its shape.
  bool sweep = false;

 private:
  // Where the bar lies, kept while its transform and box stay as they were: paddles ask about
  // many points each step.
  struct Frame {
    const engine::BoxCollider2D* box = nullptr;
    uint64_t stamp = 0;
    engine::Vector2 size;
    engine::Vector2 offset;
    float boxAngle = 0.0f;
    engine::Vector2 half;
    engine::Vector2 centre;
    float c = 1.0f;
    float s = 0.0f;
  };
  const Frame& FrameOf(const engine::BoxCollider2D& box) const;
  mutable Frame frame_;

  engine::Vector2 PushOutBy(engine::Vector2 point, float clear, std::optional<engine::Vector2> from = {}, bool across = false) const;
  // The same about a bar lying along x at the origin, `half` its half size.
  engine::Vector2 PushOutLocal(engine::Vector2 q, engine::Vector2 half, float clear, std::optional<engine::Vector2> from, bool across) const;
};
