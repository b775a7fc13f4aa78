#include "game/match/BaseMove.h"

#include <algorithm>

#include "engine/assets/Reflect.h"
#include "engine/loop/Application.h"
#include "engine/object/Transform.h"
#include "game/core/GameManager.h"

void BaseMove::Reflect(engine::Reflector& r) {
  r.Field("rigidbody", rigidbody);
  r.Field("moveSpeed", moveSpeed);
  r.Field("useBounds", useBounds);
  r.Field("boundsMin", boundsMin);
  r.Field("boundsMax", boundsMax);
}

void BaseMove::Start() {
  if (!rigidbody) rigidbody = GetComponent<engine::Rigidbody2D>();
  firstPos = transform().Position();
}

void BaseMove::FixedUpdate() {
  if (GameManager::gameState == GameState::Playing && CanMove()) DoMove();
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
  if (useBounds) {
    next.x = std::clamp(next.x, boundsMin.x, boundsMax.x);
    next.y = std::clamp(next.y, boundsMin.y, boundsMax.y);
  }
  rigidbody->MovePosition(next.XY());
}

void BaseMove::OnReset() {
  transform().SetPosition(firstPos);
  if (rigidbody) {
    rigidbody->SetPosition(firstPos.XY());
    rigidbody->SetVelocity({0.0f, 0.0f});
    rigidbody->SetAngularVelocity(0.0f);
  }
}
