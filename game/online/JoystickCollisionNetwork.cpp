/*
 * Answers a paddle's contact with an object tagged "Ball" by spawning a hit effect in one shared
 * colour; other contacts are ignored.
 */
#include "game/online/JoystickCollisionNetwork.h"

#include "engine/object/GameObject.h"
#include "game/core/GameResource.h"
#include "game/skins/HitEffect.h"

void JoystickCollisionNetwork::OnCollisionEnter2D(const engine::Collision2D& collision) {
  if (collision.gameObject == nullptr || !collision.gameObject->CompareTag("Ball")) return;
  HitEffect::Spawn(*this, collision, JoystickColor());
}

engine::Color JoystickCollisionNetwork::JoystickColor() {
  const GameResource* resource = GameResource::Instance();
  // The emptiness test must come before front(), which is undefined on an empty list.
  if (resource == nullptr || resource->joystickDatas.empty()) return engine::Color::White();
  return resource->joystickDatas.front().color;
}
