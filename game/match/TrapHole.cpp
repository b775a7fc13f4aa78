#include "game/match/TrapHole.h"

#include "engine/assets/Reflect.h"
#include "engine/loop/Application.h"
#include "engine/object/Transform.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/tween/TweenSystem.h"
#include "game/match/Ball.h"

namespace {
Ball* PuckOf(engine::Collider2D& other) { return other.gameObject().GetComponentInParent<Ball>(); }
}  // namespace

void TrapHole::Reflect(engine::Reflector& r) { r.Field("link", link); }

void TrapHole::OnTriggerEnter2D(engine::Collider2D& other) {
  Ball* puck = PuckOf(other);
  if (puck == nullptr || disable || !link) return;
  link->disable = true;
  engine::Vector3 exit = link->transform().Position();
  // Only the place changes; the puck keeps its speed and heading.
  puck->transform().SetPosition({exit.x, exit.y, puck->transform().Position().z});
  if (puck->rigidbody) puck->rigidbody->SetPosition(exit.XY());
}

void TrapHole::OnTriggerExit2D(engine::Collider2D& other) {
  if (PuckOf(other) == nullptr) return;
  if (!disable) {
    engine::Ref<TrapHole> self = this;
    float full = firstScale.x;
    engine::TweenSystem::Of(app()).LocalScale(transform(), engine::Vector3::One() * (0.75f * full), 0.1f).OnComplete([self, full] {
      if (self) engine::TweenSystem::Of(self->app()).LocalScale(self->transform(), engine::Vector3::One() * full, 0.1f);
    });
  }
  disable = false;
}
