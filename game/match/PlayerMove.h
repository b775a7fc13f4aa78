#pragma once

#include <cstdint>
#include <optional>

#include "engine/math/Vector2.h"
#include "engine/render/Camera.h"
#include "game/match/BaseMove.h"

// Player 1's paddle, at the bottom: claims a finger that touches down in its half and follows
// it, held a little above the finger, inside its movement box.
//
// The fingers are read once a frame (Update) and the physics steps move the paddle toward the
// latest reading. A reading no step has used yet outlives a frame that brings nothing (the
// finger lifted, or went over the HUD), so a quick tap between two steps still moves it.
class PlayerMove : public BaseMove {
  ENGINE_COMPONENT(PlayerMove)

 public:
  void Reflect(engine::Reflector& r) override;
  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  // A reading asks for a move.
  bool CanMove() override;
  // Where the latest reading sends the paddle.
  engine::Vector3 Target() override;
  void OnReset() override;
  virtual void SetID();

  engine::Ref<engine::Camera> camera;
  engine::Vector2 min{-4.0f, -7.5f};
  engine::Vector2 max{4.0f, -0.5f};
  float offset = 1.0f;
  int64_t touchID = -1;

 protected:
  // One frame's reading: a point to go to, or, for keys, a direction to go in at keySpeed.
  struct Steer {
    engine::Vector3 point;
    engine::Vector2 keys;
  };
  // This frame's reading; empty leaves the paddle where it is.
  void Hold(std::optional<Steer> steer);
  // Claims a finger and reads it; `side` as for TargetFor.
  void ReadFingers(float side);
  // The reading of the claimed finger, if one is down.
  std::optional<Steer> FingerSteer(float side);
  // The paddle's target from a finger's screen point: `side` is +1 above the finger, -1 below.
  engine::Vector3 TargetFor(float side);
  engine::Vector3 WorldOf(engine::Vector2 screen) const;

  std::optional<Steer> steer_;
  bool steerUnused_ = false;
};
