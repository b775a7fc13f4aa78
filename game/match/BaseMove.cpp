#include "game/match/BaseMove.h"

#include <algorithm>
#include <cmath>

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
  engine::Vector2 clear = Bound(here);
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
  rigidbody->MovePosition(Bound(next.XY()));
}

engine::Vector2 BaseMove::Bound(engine::Vector2 point) const {
  if (!useBounds) return point;
  point = InBox(point);
  // Clear of the traps, then back in the box: a trap never stands so near the box's edge that
  // the two would leave the paddle nowhere.
  auto* shape = GetComponent<engine::CircleCollider2D>();
  float radius = shape != nullptr ? shape->Radius() * std::max(std::fabs(transform().LossyScale().x), std::fabs(transform().LossyScale().y)) : 0.0f;
  bool pushed = false;
  for (PaddleKeepOut* keepOut : scene().FindObjectsOfType<PaddleKeepOut>()) {
    engine::Vector2 out = keepOut->PushOut(point, radius);
    pushed = pushed || out != point;
    point = out;
  }
  if (!pushed) return point;
  engine::Vector2 boxed = InBox(point);
  if (boxed == point) return point;
  // Pushed against the bounds by a trap: get out past its long side instead.
  for (PaddleKeepOut* keepOut : scene().FindObjectsOfType<PaddleKeepOut>()) boxed = keepOut->PushOut(boxed, radius, true);
  return InBox(boxed);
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
