#include "game/match/TrapMove.h"

#include "engine/assets/Reflect.h"
#include "engine/loop/Application.h"
#include "engine/object/Transform.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/Physics2D.h"
#include "game/core/GameManager.h"

void TrapMove::Reflect(engine::Reflector& reflector) {
  reflector.Field("speed", speed);
  reflector.Field("direction", direction);
  reflector.Field("turnDistance", turnDistance);
  reflector.Field("layerMask", layerMask);
}

void TrapMove::Start() {
  if (!rigidbody) rigidbody = GetComponent<engine::Rigidbody2D>();
  camera = engine::Camera::Main(app());
  mask_ = engine::LayerMask::GetMask(layerMask);
}

engine::Vector3 TrapMove::DirectionMove() const {
  switch (direction) {
    case Direction::Horizontal: return {1, 0, 0};
    case Direction::Vertical: return {0, 1, 0};
  }
  return {};
}

void TrapMove::FixedUpdate() {
  if (GameManager::gameState != GameState::Playing) return;
  engine::Vector3 heading = DirectionMove() * static_cast<float>(r);
  hit = engine::Physics2D::Raycast(app(), transform().Position().XY(), heading.XY(), turnDistance, mask_);
  if (hit) r = -r;
  engine::Vector3 next = transform().Position() + DirectionMove() * (static_cast<float>(r) * speed * time().deltaTime);
  if (rigidbody) {
    rigidbody->MovePosition(next.XY());
  } else {
    transform().SetPosition(next);
  }
}
