/*
 * Slides a bar along one axis in the physics step, with r (1 or -1) as its sign of travel. Each
 * step looks ahead for a wall by ray and for another bar by box extents, flips r if either is
 * near, then moves.
 */
#include "game/match/TrapMove.h"

#include "engine/assets/Reflect.h"
#include "engine/loop/Application.h"
#include "engine/math/Mathf.h"
#include "engine/object/Scene.h"
#include "engine/physics/Collider2D.h"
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
  // Resolved once, so later edits to layerMask have no effect on the ray.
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
  // The ray starts at the bar's centre: with a turnDistance of 2 and a half length of 1.5, it
  // turns 0.5 short of the wall.
  hit = engine::Physics2D::Raycast(app(), transform().Position().XY(), heading.XY(), turnDistance, mask_);
  // One flip covers both causes; two separate flips would cancel out.
  if (hit || BarAhead()) r = -r;
  engine::Vector3 next = transform().Position() + DirectionMove() * (static_cast<float>(r) * speed * time().deltaTime);
  if (rigidbody) {
    rigidbody->MovePosition(next.XY());
  } else {
    transform().SetPosition(next);
  }
}

// Gives the half sizes of the upright rectangle around the turned box: halves of 2 by 0.5 at 90
// degrees become 0.5 by 2. Without a box the bar counts as a point.
engine::Vector2 TrapMove::HalfExtent() const {
  auto* box = GetComponent<engine::BoxCollider2D>();
  if (box == nullptr) return {};
  engine::Vector3 scale = transform().LossyScale();
  engine::Vector2 half{0.5f * box->Size().x * std::fabs(scale.x), 0.5f * box->Size().y * std::fabs(scale.y)};
  float a = (transform().EulerAngles().z + box->Angle()) * engine::Mathf::Deg2Rad;
  float c = std::fabs(std::cos(a));
  float s = std::fabs(std::sin(a));
  return {c * half.x + s * half.y, s * half.x + c * half.y};
}

bool TrapMove::BarAhead() const {
  engine::Vector2 here = transform().Position().XY();
  engine::Vector2 half = HalfExtent();
  bool alongX = direction == Direction::Horizontal;
  for (TrapMove* other : scene().FindObjectsOfType<TrapMove>()) {
    if (other == this || !other->Enabled()) continue;
    engine::Vector2 there = other->transform().Position().XY();
    engine::Vector2 otherHalf = other->HalfExtent();
    // Across the lane: the bars' sides, with room for a puck to slip between them diagonally.
    float across = alongX ? std::fabs(there.y - here.y) - half.y - otherHalf.y : std::fabs(there.x - here.x) - half.x - otherHalf.x;
    if (across >= kRoomBetweenBars) continue;
    // The gap between facing edges, signed by travel. Centres 3.8 apart with halves of 1.5 leave
    // 0.8, so it turns; a bar behind gives a negative gap. Overlapping bars do too, so they don't
    // flip each step.
    float ahead = alongX ? (there.x - here.x) * static_cast<float>(r) - half.x - otherHalf.x
                         : (there.y - here.y) * static_cast<float>(r) - half.y - otherHalf.y;
    if (ahead >= 0.0f && ahead < kRoomBetweenBars) return true;
  }
  return false;
}
