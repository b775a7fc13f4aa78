#pragma once

#include "engine/math/Vector3.h"
#include "engine/object/Component.h"
#include "engine/object/Ref.h"
#include "engine/object/Transform.h"

// One of a linked pair of holes: the puck that drops into one comes out of the other.
class TrapHole : public engine::Component {
  ENGINE_COMPONENT(TrapHole)

 public:
  void Reflect(engine::Reflector& r) override;
  void Start() override { firstScale = transform().LocalScale(); }
  void OnTriggerEnter2D(engine::Collider2D& other) override;
  void OnTriggerExit2D(engine::Collider2D& other) override;

  engine::Ref<TrapHole> link;
  // Set on the arrival hole while the puck passes through it, so the puck is not sent back.
  bool disable = false;
  engine::Vector3 firstScale = engine::Vector3::One();
};
