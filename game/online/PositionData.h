#pragma once

#include "engine/math/Vector2.h"

namespace engine {
class Reflector;
}

// One seat of the online field, authored in the match scene: where its paddle starts and goes
// back to after a goal, where the puck is served after this seat concedes, and the box its
// paddle's targets are held in. World coordinates.
struct PositionData {
  engine::Vector2 currentPoint;
  engine::Vector2 ballPoint;
  engine::Vector2 min;
  engine::Vector2 max;

  void Reflect(engine::Reflector& r);
  bool operator==(const PositionData&) const = default;
};
