/*
 * Carries a puck from the hole it enters to the linked one. The entry handler first checks that
 * the far hole is clear, then flags it as disabled and moves the puck there. That flag makes the
 * far hole ignore the entry the arrival causes, and the puck leaving it clears the flag again.
 */
#include "game/match/TrapHole.h"

#include <cmath>

#include "engine/assets/Reflect.h"
#include "engine/loop/Application.h"
#include "engine/object/Scene.h"
#include "engine/object/Transform.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/tween/TweenSystem.h"
#include "game/match/Ball.h"
#include "game/match/BaseMove.h"
#include "game/match/PaddleKeepOut.h"

namespace {
Ball* PuckOf(engine::Collider2D& other) { return other.gameObject().GetComponentInParent<Ball>(); }
}  // namespace

void TrapHole::Reflect(engine::Reflector& r) { r.Field("link", link); }

void TrapHole::OnTriggerEnter2D(engine::Collider2D& other) {
  Ball* puck = PuckOf(other);
  if (puck == nullptr || disable || !link) return;
  engine::Vector3 exit = link->transform().Position();
  // A paddle standing on the other hole: the puck would come out inside it, so it stays.
  float puckRadius = 0.0f;
  // Measured from the puck's firstScale, not its live scale; without a circle collider the radius
  // stays 0.
  if (auto* shape = puck->GetComponent<engine::CircleCollider2D>()) puckRadius = shape->Radius() * std::fabs(puck->firstScale.x);
  for (BaseMove* paddle : scene().FindObjectsOfType<BaseMove>()) {
    auto* shape = paddle->GetComponent<engine::CircleCollider2D>();
    float reach = (shape != nullptr ? shape->Radius() * std::fabs(paddle->transform().LossyScale().x) : 0.0f) + puckRadius;
    // Every refusal comes before the flag is set, so no hole is left disabled. With a paddle
    // radius of 0.5 and a puck radius of 0.3, a paddle centre within 0.9 of the exit blocks it.
    if ((paddle->transform().Position().XY() - exit.XY()).Magnitude() < reach + 0.1f) return;
  }
  // The same for a trap passing over it.
  for (PaddleKeepOut* trap : scene().FindObjectsOfType<PaddleKeepOut>()) {
    if (trap->Near(exit.XY(), puckRadius + 0.1f)) return;
  }
  // Must precede the move, or the arrival would count as a fresh entry.
  link->disable = true;
  // Only the place changes; the puck keeps its speed and heading.
  puck->transform().SetPosition({exit.x, exit.y, puck->transform().Position().z});
  if (puck->rigidbody) puck->rigidbody->SetPosition(exit.XY());
}

void TrapHole::OnTriggerExit2D(engine::Collider2D& other) {
  if (PuckOf(other) == nullptr) return;
  // Only the departure hole pulses: with a scale of 2 it shrinks to 1.5 and grows back. The
  // callback tests self because the hole may be gone by then.
  if (!disable) {
    engine::Ref<TrapHole> self = this;
    float full = firstScale.x;
    engine::TweenSystem::Of(app()).LocalScale(transform(), engine::Vector3::One() * (0.75f * full), 0.1f).OnComplete([self, full] {
      if (self) engine::TweenSystem::Of(self->app()).LocalScale(self->transform(), engine::Vector3::One() * full, 0.1f);
    });
  }
  disable = false;
}
