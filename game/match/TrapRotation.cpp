/*
 * Adds speed times the step length to the body's angle; without a body nothing turns.
 */
#include "game/match/TrapRotation.h"

#include "engine/assets/Reflect.h"
#include "engine/loop/Application.h"

void TrapRotation::Reflect(engine::Reflector& r) { r.Field("speed", speed); }

void TrapRotation::FixedUpdate() {
  if (rigidbody) rigidbody->MoveRotation(rigidbody->Rotation() + speed * time().deltaTime);
}
