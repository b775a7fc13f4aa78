#pragma once

#include "engine/math/Color.h"
#include "engine/object/Component.h"
#include "engine/physics/Collision2D.h"

// The burst where the puck strikes a paddle in an online match, on every peer: on the host the
// puck itself touches the paddle, on a client the follower that stands in for it. Every burst
// has the colour of the catalogue's first paddle, whatever skin is worn.
class JoystickCollisionNetwork : public engine::Component {
  ENGINE_COMPONENT(JoystickCollisionNetwork)

 public:
  void OnCollisionEnter2D(const engine::Collision2D& collision) override;

  // The colour of the catalogue's first paddle skin; white when the catalogue lists none.
  static engine::Color JoystickColor();
};
