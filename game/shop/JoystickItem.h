#pragma once

#include "engine/object/GameObject.h"
#include "engine/object/Ref.h"
#include "engine/object/Transform.h"
#include "game/core/JoystickData.h"
#include "game/shop/SkinItem.h"

// A paddle skin in the shop: a preview made from the skin's icon template, its price and the
// controls of a skin row.
class JoystickItem : public SkinItem<JoystickData> {
  ENGINE_COMPONENT(JoystickItem)

 public:
  void Reflect(engine::Reflector& r) override;

  engine::Ref<engine::Transform> parent;  // where the preview goes
  JoystickData joystickData;

 protected:
  JoystickData& Skin() override { return joystickData; }
  const JoystickData& Skin() const override { return joystickData; }
  void ShowSkin() override;
  void LogPurchase() override;

 private:
  engine::Ref<engine::GameObject> preview_;
};
