#pragma once

#include <cstdint>

#include "engine/math/Vector2.h"
#include "engine/render/Camera.h"
#include "game/match/BaseMove.h"

// Player 1's paddle, at the bottom: claims a finger that touches down in its half and follows
// it, held a little above the finger, inside its movement box.
class PlayerMove : public BaseMove {
  ENGINE_COMPONENT(PlayerMove)

 public:
  void Reflect(engine::Reflector& r) override;
  void Start() override;
  void Update() override;
  bool CanMove() override;
  engine::Vector3 Target() override;
  void OnReset() override;
  virtual void SetID();

  engine::Ref<engine::Camera> camera;
  engine::Vector2 min{-4.0f, -7.5f};
  engine::Vector2 max{4.0f, -0.5f};
  float offset = 1.0f;
  int64_t touchID = -1;

 protected:
  // The paddle's target from a finger's screen point: `side` is +1 above the finger, -1 below.
  engine::Vector3 TargetFor(float side);
  engine::Vector3 WorldOf(engine::Vector2 screen) const;
};
