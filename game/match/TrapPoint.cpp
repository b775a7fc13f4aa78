/*
 * Swaps the trap object at this place, keeping its own copy of the trap's data.
 */
#include "game/match/TrapPoint.h"

#include "engine/assets/Reflect.h"
#include "engine/assets/SceneLoader.h"
#include "engine/object/Scene.h"

void TrapPoint::Reflect(engine::Reflector& r) { r.Field("position", position); }

void TrapPoint::GenTrap(const TrapData* trap) {
  if (trap != nullptr) {
    trapData = *trap;
  } else {
    trapData.reset();
  }
  if (trapObject) engine::Destroy(*trapObject);
  // Emptied before instantiating, so a failed load leaves no reference to the old trap.
  trapObject.Reset();
  if (trap == nullptr) return;
  if (engine::GameObject* made = engine::Instantiate(app(), trap->model, &transform())) {
    made->transform().SetLocalPosition({0, 0, 0});
    trapObject = made;
  }
}
