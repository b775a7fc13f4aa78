/*
 * Runs the online puck on the host alone: kicks, speed limit, drag, collisions and resets all stop
 * early elsewhere. A client turns its collider off and creates a follower object that tracks this
 * puck's transform. After a reset the puck is placed at rest and then popped in by a scale tween.
 */
#include "game/online/BallNetwork.h"

#include "engine/assets/Reflect.h"
#include "engine/assets/SceneLoader.h"
#include "engine/loop/Application.h"
#include "engine/object/Scene.h"
#include "engine/object/Transform.h"
#include "engine/physics/Collider2D.h"
#include "engine/tween/TweenSystem.h"
#include "game/feedback/SoundManager.h"
#include "game/match/Ball.h"
#include "game/match/BallCollision.h"
#include "game/online/PlayerControlNetwork.h"

void BallNetwork::Reflect(engine::Reflector& r) {
  r.Field("rigidbody", rigidbody);
  r.Field("ballCollision", ballCollision);
  r.Field("velocityLimit", velocityLimit);
  r.Field("dragGrowth", dragGrowth);
  r.Field("centerPosition", centerPosition);
}

void BallNetwork::OnNetworkSpawn() {
  if (!rigidbody) rigidbody = GetComponent<engine::Rigidbody2D>();
  // Only the host's puck collides; a client's is a picture of it.
  if (auto* collider = GetComponent<engine::Collider2D>()) collider->SetEnabled(IsHost());
  if (rigidbody) rigidbody->SetBodyType(engine::RigidbodyType2D::Dynamic);
  if (IsHost()) {
    StartRoutine(Kick());
    transform().SetPosition(centerPosition);
    if (rigidbody) rigidbody->SetPosition(centerPosition.XY());
    // Taken before any pop enlarges the puck, since Pop shrinks back to this scale.
    firstScale = transform().LocalScale();
    currentLimit = velocityLimit;
    return;
  }
  // From here on only clients run; with no follower named, none is made.
  if (ballCollision.empty()) return;
  engine::GameObject* made = engine::Instantiate(app(), ballCollision);
  if (made == nullptr) return;
  follower_ = engine::Ref<engine::GameObject>(made);
  if (auto* follow = made->GetComponent<BallCollision>()) follow->Initialize(transform());
}

void BallNetwork::OnNetworkDespawn() {
  // The follower stands in for this puck and goes with it.
  if (engine::GameObject* follower = follower_.Get()) engine::Destroy(*follower);
}

void BallNetwork::Update() {
  if (!IsHost() || !rigidbody) return;
  // A puck faster than the limit is brought back to it; a slower one is left alone.
  engine::Vector2 v = rigidbody->Velocity();
  const float speed = v.Magnitude();
  // With a limit of 10, a velocity of (12, 16) has speed 20 and becomes (6, 8): same heading, half
  // the speed.
  if (speed > currentLimit) {
    const engine::Vector2 direction = speed > 0.00001f ? v / speed : engine::Vector2{0.0f, 0.0f};
    rigidbody->SetVelocity(direction * currentLimit);
  }
  v = rigidbody->Velocity();
  // Compares the squared speed, so drag builds up above roughly 2.24 units a second, by dragGrowth
  // each second. Below that it drops to zero.
  if (v.SqrMagnitude() > 5.0f) {
    rigidbody->SetLinearDrag(rigidbody->LinearDrag() + dragGrowth * time().deltaTime);
  } else {
    rigidbody->SetLinearDrag(0.0f);
  }
}

void BallNetwork::OnCollisionEnter2D(const engine::Collision2D& collision) {
  if (!IsHost()) return;
  // A paddle hit restores the full limit and clears the drag, so slowing starts over from each
  // hit. The sound plays for other collisions too.
  if (collision.gameObject != nullptr && collision.gameObject->GetComponent<PlayerControlNetwork>() != nullptr) {
    currentLimit = velocityLimit;
    if (rigidbody) rigidbody->SetLinearDrag(0.0f);
  }
  if (SoundManager* sounds = SoundManager::Instance()) sounds->PlayRandom(sounds->collisions);
}

engine::Routine BallNetwork::Kick() {
  for (;;) {
    co_await engine::Wait::Seconds(0.2);
    // A missing body skips this round; the loop itself goes on every 0.2 seconds.
    if (!rigidbody) continue;
    Ball::KickOffAnAxis(*rigidbody, app().random());
  }
}

void BallNetwork::ResetPosition(engine::Vector3 point) {
  if (!IsHost()) return;
  StartRoutine(DelayedReset(point));
}

// Parks the puck at kParkHeight for half a second before it reappears at the given point. OnReset
// skips this wait and uses the centre.
engine::Routine BallNetwork::DelayedReset(engine::Vector3 point) {
  transform().SetPosition({0.0f, kParkHeight, 0.0f});
  if (rigidbody) rigidbody->SetPosition({0.0f, kParkHeight});
  co_await engine::Wait::Seconds(0.5);
  PlaceAtRest(point);
  Pop();
}

void BallNetwork::OnReset() {
  if (!IsHost()) return;
  PlaceAtRest(centerPosition);
  Pop();
}

void BallNetwork::PlaceAtRest(engine::Vector3 point) {
  transform().SetPosition(point);
  if (!rigidbody) return;
  // Transform and body are both moved, and speed and spin cleared, so nothing of the last rally
  // carries over.
  rigidbody->SetPosition(point.XY());
  rigidbody->SetVelocity({0.0f, 0.0f});
  rigidbody->SetAngularVelocity(0.0f);
}

void BallNetwork::Pop() {
  // Starts at an absolute 1.5, whatever firstScale is, and settles in 0.3 seconds.
  transform().SetLocalScale(engine::Vector3::One() * 1.5f);
  engine::TweenSystem::Of(app()).LocalScale(transform(), firstScale, 0.3f);
}
