/*
 * Runs the puck. Each frame Update looks for a stall, caps the speed and adjusts the drag, while a
 * separate routine nudges a puck that moves exactly along one axis. ResetPosition, OnReset and the
 * stall rescue all finish with PlaceAt and then Pop, using ServeSpot where a spot may be blocked
 * by a trap. Start has to come first: it records firstScale, from which the radius is taken and to
 * which Pop returns the puck.
 */
#include "game/match/Ball.h"

#include <cmath>

#include "engine/assets/Reflect.h"
#include "engine/log/Log.h"
#include "engine/loop/Application.h"
#include "engine/object/Scene.h"
#include "engine/object/Transform.h"
#include "engine/physics/Collision2D.h"
#include "engine/tween/TweenSystem.h"
#include "game/core/GameManager.h"
#include "game/feedback/SoundManager.h"
#include "game/match/BaseMove.h"
#include "game/match/PaddleKeepOut.h"
#include "game/match/PlayerMove.h"

void Ball::Reflect(engine::Reflector& r) {
  r.Field("rigidbody", rigidbody);
  r.Field("velocityLimit", velocityLimit);
  r.Field("centerPosition", centerPosition);
  r.Field("p1Position", p1Position);
  r.Field("p2Position", p2Position);
  r.Field("dragGrowth", dragGrowth);
  r.Field("slowDrag", slowDrag);
  r.Field("stuckSeconds", stuckSeconds);
  r.Field("restSpeed", restSpeed);
  r.Field("restSeconds", restSeconds);
  r.Field("untouchedSeconds", untouchedSeconds);
}

void Ball::Start() {
  if (!rigidbody) rigidbody = GetComponent<engine::Rigidbody2D>();
  StartRoutine(OnLateUpdate());
  PlaceAt(centerPosition, false);
  firstScale = transform().LocalScale();
  currentLimit = velocityLimit;
}

void Ball::Update() {
  if (!rigidbody) return;
  WatchForStall();
  // A puck faster than the limit is brought back to it; a slower one is left alone.
  engine::Vector2 v = rigidbody->Velocity();
  // With a limit of 20, a velocity of (30, 40) has magnitude 50 and becomes (12, 16): the
  // direction stays.
  if (v.Magnitude() > currentLimit) rigidbody->SetVelocity(v.Normalized() * currentLimit);
  v = rigidbody->Velocity();
  // The test is on squared speed, so it passes above about 2.24. There the drag grows with time
  // until a player's strike clears it; at lower speeds it is set to slowDrag.
  if (v.SqrMagnitude() > 5.0f) {
    rigidbody->SetLinearDrag(rigidbody->LinearDrag() + dragGrowth * time().deltaTime);
  } else {
    rigidbody->SetLinearDrag(slowDrag);
  }
}

void Ball::WatchForStall() {
  engine::Vector3 here = transform().Position();
  // Time spent parked or outside play must not count as a stall, so all the clocks restart here.
  if (IsParked(here) || GameManager::gameState != GameState::Playing) {
    stillAt_ = here;
    stillFor_ = 0.0f;
    restFor_ = 0.0f;
    untouchedFor_ = 0.0f;
    return;
  }
  untouchedFor_ += time().deltaTime;
  // stillAt_ is an anchor that moves only once the puck is more than 1 unit away, so a puck
  // jittering in place still counts as still.
  if (stuckSeconds <= 0.0f || (here - stillAt_).Magnitude() > 1.0f) {
    stillAt_ = here;
    stillFor_ = 0.0f;
  } else {
    stillFor_ += time().deltaTime;
  }
  bool resting = restSeconds > 0.0f && rigidbody && rigidbody->Velocity().Magnitude() < restSpeed;
  // Riding along a trap, where the paddles keep away from it, no paddle can reach the puck.
  float radius = 0.5f * std::fabs(firstScale.x);
  for (PaddleKeepOut* trap : scene().FindObjectsOfType<PaddleKeepOut>()) {
    resting = resting || (restSeconds > 0.0f && trap->Near(here.XY(), trap->room - radius));
  }
  restFor_ = resting ? restFor_ + time().deltaTime : 0.0f;
  // Three independent clocks can trigger the rescue, and a limit of zero or less switches its own
  // clock off.
  if ((stuckSeconds > 0.0f && stillFor_ >= stuckSeconds) || (restSeconds > 0.0f && restFor_ >= restSeconds) ||
      (untouchedSeconds > 0.0f && untouchedFor_ >= untouchedSeconds)) {
    engine::Log::Info("The puck was stuck; it goes to the player on whose side it stopped");
    stillFor_ = 0.0f;
    restFor_ = 0.0f;
    untouchedFor_ = 0.0f;
    // Below the centre line the puck goes to player 1; on or above it, to player 2.
    PlaceAt(ServeSpot(here.y < centerPosition.y ? p1Position : p2Position), true);
    Pop();
    stillAt_ = transform().Position();
  }
}

void Ball::OnCollisionEnter2D(const engine::Collision2D& collision) {
  if (collision.gameObject != nullptr && collision.gameObject->GetComponent<BaseMove>() != nullptr) untouchedFor_ = 0.0f;
  // A player's strike restores the full pace; a bot's does not.
  if (collision.gameObject != nullptr && collision.gameObject->GetComponent<PlayerMove>() != nullptr) {
    currentLimit = velocityLimit;
    if (rigidbody) rigidbody->SetLinearDrag(0.0f);
  }
  if (SoundManager* sounds = SoundManager::Instance()) sounds->PlayCollision();
}

// A puck with one velocity component at exactly zero would keep running along the other axis, so
// it gets a random push across. A puck at rest fails both tests and is left alone. A draw of 0
// changes nothing, and a later tick tries again.
void Ball::KickOffAnAxis(engine::Rigidbody2D& body, engine::Random& random) {
  engine::Vector2 v = body.Velocity();
  if (v.SqrMagnitude() > 0.0f && v.x == 0.0f) body.AddImpulse({static_cast<float>(random.Range(-200, 200)), 0.0f});
  v = body.Velocity();
  if (v.SqrMagnitude() > 0.0f && v.y == 0.0f) body.AddImpulse({0.0f, static_cast<float>(random.Range(-200, 200))});
}

engine::Routine Ball::OnLateUpdate() {
  for (;;) {
    co_await engine::Wait::Seconds(0.2);
    if (!rigidbody) continue;
    KickOffAnAxis(*rigidbody, app().random());
  }
}

void Ball::ResetPosition(int direction) { StartRoutine(DelayReset(direction)); }

engine::Routine Ball::DelayReset(int direction) {
  // Moved out of play without being stopped; the serve half a second later clears its velocity.
  PlaceAt({0.0f, PARK_HEIGHT, 0.0f}, false);
  co_await engine::Wait::Seconds(0.5);
  // A positive direction serves at player 1's spot, zero or negative at player 2's.
  PlaceAt(ServeSpot(direction > 0 ? p1Position : p2Position), true);
  Pop();
}

engine::Vector3 Ball::ServeSpot(engine::Vector3 spot) const {
  float radius = 0.5f * std::fabs(firstScale.x);
  auto reachable = [&](engine::Vector3 at) {
    for (PaddleKeepOut* trap : scene().FindObjectsOfType<PaddleKeepOut>()) {
      if (trap->Near(at.XY(), trap->room - radius + kServeReach)) return false;
    }
    return true;
  };
  if (reachable(spot)) return spot;
  // Along the line through the spot, nearest first, and never across the centre line.
  float side = spot.y < centerPosition.y ? -1.0f : 1.0f;
  // Tries 0.1 up, 0.1 down, 0.2 up and so on, to just under 5 units.
  for (float shift = 0.1f; shift < 5.0f; shift += 0.1f) {
    for (float sign : {1.0f, -1.0f}) {
      engine::Vector3 at = spot + engine::Vector3{0.0f, sign * shift, 0.0f};
      // Distance from the centre line into the spot's own half. With the centre at 0 and a spot at
      // -4, a try at -4.5 gives 4.5 and is allowed, while one at 0.5 gives -0.5 and is skipped.
      float fromCentre = side * (at.y - centerPosition.y);
      if (fromCentre < 1.0f || fromCentre > 7.0f) continue;
      if (reachable(at)) return at;
    }
  }
  // With no clear place in range the original spot serves, so the caller gets a position in any
  // case.
  return spot;
}

void Ball::OnReset() {
  // A trap spinning over the centre spot would start the puck inside it: player 1 serves.
  engine::Vector3 start = centerPosition;
  for (PaddleKeepOut* trap : scene().FindObjectsOfType<PaddleKeepOut>()) {
    if (trap->Near(start.XY(), 0.5f * std::fabs(firstScale.x))) start = ServeSpot(p1Position);
  }
  PlaceAt(start, true);
  Pop();
}

// Transform and body are moved together so that they agree on the position. With stop false the
// puck keeps its velocity and spin.
void Ball::PlaceAt(engine::Vector3 position, bool stop) {
  untouchedFor_ = 0.0f;
  transform().SetPosition(position);
  if (rigidbody) {
    rigidbody->SetPosition(position.XY());
    if (stop) {
      rigidbody->SetVelocity({0.0f, 0.0f});
      rigidbody->SetAngularVelocity(0.0f);
    }
  }
}

// The scale jumps to 1.5 on each axis and eases to firstScale over 0.3 seconds.
void Ball::Pop() {
  transform().SetLocalScale(engine::Vector3::One() * 1.5f);
  engine::TweenSystem::Of(app()).LocalScale(transform(), firstScale, 0.3f);
}
