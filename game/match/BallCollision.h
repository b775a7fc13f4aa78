#pragma once

#include "engine/object/Component.h"
#include "engine/object/Ref.h"
#include "engine/object/Transform.h"
#include "engine/physics/Rigidbody2D.h"

// A collision stand-in that follows another node (the networked puck on a client).
class BallCollision : public engine::Component {
  ENGINE_COMPONENT(BallCollision)

 public:
  void Reflect(engine::Reflector& r) override;
  void Awake() override { rigidbody = GetComponent<engine::Rigidbody2D>(); }
  void Update() override {
    if (rigidbody && target) rigidbody->SetPosition(target->Position().XY());
  }
  void Initialize(engine::Transform& followed) { target = &followed; }

  engine::Ref<engine::Transform> target;
  engine::Ref<engine::Rigidbody2D> rigidbody;
};
