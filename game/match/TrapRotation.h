#pragma once

#include "engine/object/Component.h"
#include "engine/object/Ref.h"
#include "engine/physics/Rigidbody2D.h"

// A spinning bar: turned by `speed` degrees a second, in the physics step.
class TrapRotation : public engine::Component {
  ENGINE_COMPONENT(TrapRotation)

 public:
  void Reflect(engine::Reflector& r) override;
  void Start() override {
    if (!rigidbody) rigidbody = GetComponent<engine::Rigidbody2D>();
  }
  void FixedUpdate() override;

  engine::Ref<engine::Rigidbody2D> rigidbody;
  float speed = 10.0f;
};
