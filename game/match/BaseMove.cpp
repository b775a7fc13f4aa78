#include "game/match/BaseMove.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/assets/Reflect.h"
#include "engine/loop/Application.h"
#include "engine/object/Scene.h"
#include "engine/object/Transform.h"
#include "engine/physics/Collider2D.h"
#include "game/core/GameManager.h"
#include "game/match/PaddleKeepOut.h"

void BaseMove::Reflect(engine::Reflector& r) {
  r.Field("rigidbody", rigidbody);
  r.Field("moveSpeed", moveSpeed);
  r.Field("useBounds", useBounds);
  r.Field("boundsMin", boundsMin);
  r.Field("boundsMax", boundsMax);
  r.Field("boundsCornerRadius", boundsCornerRadius);
}

void BaseMove::Start() {
  if (!rigidbody) rigidbody = GetComponent<engine::Rigidbody2D>();
  firstPos = transform().Position();
}

void BaseMove::FixedUpdate() {
  if (GameManager::gameState != GameState::Playing) return;
  if (CanMove()) {
    DoMove();
  } else {
    KeepClear();
  }
}

void BaseMove::KeepClear() {
  if (!rigidbody || !useBounds) return;
  engine::Vector2 here = transform().Position().XY();
  engine::Vector2 clear = Bound(here, here);
  if (clear != here) rigidbody->MovePosition(clear);
}

void BaseMove::DoMove() { StepToward(Target(), moveSpeed * time().fixedDeltaTime); }

void BaseMove::StepToward(engine::Vector3 target, float cap) {
  if (!rigidbody) return;
  // From the Transform: in the step it is where the body will start from, a teleport since the
  // last step included, which the body itself only learns as the step begins.
  engine::Vector3 p(transform().Position().XY(), 0.0f);
  engine::Vector3 delta = target - p;
  float d = delta.Magnitude();
  engine::Vector3 next = (d == 0.0f || (cap >= 0.0f && d <= cap)) ? target : p + delta * (cap / d);
  engine::Vector2 from = p.XY();
  // The traps are looked up once a step: the walk round them bounds many points.
  const std::vector<PaddleKeepOut*> traps = scene().FindObjectsOfType<PaddleKeepOut>();
  engine::Vector2 bounded = Bound(next.XY(), from, traps);
  float moved = (bounded - from).Magnitude();
  if (cap >= 0.0f && moved > cap + kTrapSlack) {
    // A trap's area sent the step further than the paddle goes in one: it goes its own step's
    // length that way and around the area.
    bounded = Bound(from + (bounded - from) * (cap / moved), from, traps);
  }
  bounded = StopBeforeTraps(from, bounded, traps);
  rigidbody->MovePosition(bounded);
}

engine::Vector2 BaseMove::Bound(engine::Vector2 point, engine::Vector2 from) const {
  if (!useBounds) return point;
  return Bound(point, from, scene().FindObjectsOfType<PaddleKeepOut>());
}

engine::Vector2 BaseMove::Bound(engine::Vector2 point, engine::Vector2 from, const std::vector<PaddleKeepOut*>& traps) const {
  if (!useBounds) return point;
  point = InBox(point);
  // Clear of the traps, then back in the box: a trap never stands so near the box's edge that
  // the two would leave the paddle nowhere.
  float radius = Radius();
  bool pushed = false;
  for (PaddleKeepOut* keepOut : traps) {
    engine::Vector2 out = keepOut->PushOut(point, radius, from);
    pushed = pushed || out != point;
    point = out;
  }
  if (!pushed) return point;
  engine::Vector2 boxed = InBox(point);
  if (boxed == point) return point;
  // Pushed against the bounds by a trap: get out past its long side instead.
  for (PaddleKeepOut* keepOut : traps) boxed = keepOut->PushOut(boxed, radius, from, true);
  return InBox(boxed);
}

engine::Vector2 BaseMove::StopBeforeTraps(engine::Vector2 from, engine::Vector2 to, const std::vector<PaddleKeepOut*>& traps) const {
  float length = (to - from).Magnitude();
  if (length <= kTrapSlack || traps.empty()) return to;
  // Walked in steps shorter than any trap's area is deep, each pushed out on the side the paddle
  // stands: it slides along a trap's edge and never crosses it.
  engine::Vector2 at = from;
  int steps = static_cast<int>(std::ceil(length / kTrapSlack)) + 1;
  for (int i = 0; i < steps && (to - at).Magnitude() > 1e-4f; ++i) {
    engine::Vector2 way = to - at;
    float d = way.Magnitude();
    engine::Vector2 next = d <= kTrapSlack ? to : at + way * (kTrapSlack / d);
    at = Bound(next, at, traps);
  }
  return (to - at).Magnitude() <= kTrapSlack ? to : at;
}

float BaseMove::Radius() const {
  auto* shape = GetComponent<engine::CircleCollider2D>();
  if (shape == nullptr) return 0.0f;
  return shape->Radius() * std::max(std::fabs(transform().LossyScale().x), std::fabs(transform().LossyScale().y));
}

engine::Vector2 BaseMove::InBox(engine::Vector2 point) const {
  point.x = std::clamp(point.x, boundsMin.x, boundsMax.x);
  point.y = std::clamp(point.y, boundsMin.y, boundsMax.y);
  float round = std::min({boundsCornerRadius, 0.5f * (boundsMax.x - boundsMin.x), 0.5f * (boundsMax.y - boundsMin.y)});
  if (round <= 0.0f) return point;
  engine::Vector2 inner{std::clamp(point.x, boundsMin.x + round, boundsMax.x - round),
                        std::clamp(point.y, boundsMin.y + round, boundsMax.y - round)};
  engine::Vector2 out = point - inner;
  float d = out.Magnitude();
  return d > round ? inner + out * (round / d) : point;
}

void BaseMove::OnReset() {
  transform().SetPosition(firstPos);
  if (rigidbody) {
    rigidbody->SetPosition(firstPos.XY());
    rigidbody->SetVelocity({0.0f, 0.0f});
    rigidbody->SetAngularVelocity(0.0f);
  }
}
