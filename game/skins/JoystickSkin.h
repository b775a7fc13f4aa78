#pragma once

#include <string>

#include "engine/object/GameObject.h"
#include "engine/object/Ref.h"
#include "game/core/JoystickData.h"
#include "game/skins/WornSkin.h"

// Dresses the player's paddle in the paddle skin in use (again whenever another one is put
// on), and bursts in the skin's colour where the paddle strikes the puck.
class JoystickSkin : public WornSkin<::JoystickData> {
  ENGINE_COMPONENT(JoystickSkin)

 public:
  void Reflect(engine::Reflector& r) override;
  void OnCollisionEnter2D(const engine::Collision2D& collision) override;

  // The paddle skin in use, or nullptr.
  const ::JoystickData* JoystickData() const { return InUse(); }
  std::string Effect() const;
  void OnSkinChanged() override;

  // The look of the skin worn now, a child of the paddle.
  engine::Ref<engine::GameObject> skinObject;
};
