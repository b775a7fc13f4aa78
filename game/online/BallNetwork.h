#pragma once

#include <string>

#include "engine/math/Vector3.h"
#include "engine/object/GameObject.h"
#include "engine/object/Ref.h"
#include "engine/physics/Collision2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/routine/Routine.h"
#include "net/NetworkBehaviour.h"

// The one puck of an online match. The host alone simulates it: its speed rules, its kicks off
// straight lines and its resets after a goal. A client only shows it where the host says, with
// a follower body standing in for it so the client's paddles can touch something there.
class BallNetwork : public net::NetworkBehaviour {
  ENGINE_COMPONENT(BallNetwork)

 public:
  void Reflect(engine::Reflector& r) override;
  void OnNetworkSpawn() override;
  void OnNetworkDespawn() override;
  void Update() override;
  void OnCollisionEnter2D(const engine::Collision2D& collision) override;

  // Host: off the table for half a second, then served at `point` at rest with a pop.
  void ResetPosition(engine::Vector3 point);
  // Host: back to the centre at rest with a pop, at once.
  void OnReset();

  static constexpr float kParkHeight = 10000.0f;

  engine::Ref<engine::Rigidbody2D> rigidbody;
  // Template of the client's follower body.
  std::string ballCollision;
  float velocityLimit = 100.0f;
  engine::Vector3 centerPosition;
  engine::Vector3 firstScale{1.0f, 1.0f, 1.0f};
  float currentLimit = 100.0f;
  // How fast the drag builds, per second, while the puck is faster than √5 units a second.
  float dragGrowth = 70.0f;

 private:
  engine::Routine Kick();
  engine::Routine DelayedReset(engine::Vector3 point);
  void PlaceAtRest(engine::Vector3 point);
  void Pop();

  engine::Ref<engine::GameObject> follower_;
};
