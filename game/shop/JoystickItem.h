#pragma once

#include <any>

#include "engine/object/GameObject.h"
#include "engine/object/Ref.h"
#include "engine/object/Transform.h"
#include "engine/ui/Text.h"
#include "game/core/JoystickData.h"
#include "game/frames/Item.h"

// A paddle skin in the shop: a preview made from the skin's icon template and its price, and a
// buy button, a use button or the in-use marker depending on whether the player owns it and
// wears it.
class JoystickItem : public Item {
  ENGINE_COMPONENT(JoystickItem)

 public:
  void Reflect(engine::Reflector& r) override;
  void OnEnable() override;
  void OnDisable() override;

  // `data` holds the JoystickData to show.
  void UpdateUI(View& owner, const std::any& data) override;
  // Redraws the price and the buttons from the store.
  void UpdateUI();
  void Use();
  // Buys it when the purse allows, which also puts it on.
  void Unlock();

  engine::Ref<engine::Transform> parent;  // where the preview goes
  engine::Ref<engine::Text> cost;
  engine::Ref<engine::GameObject> buyButton;
  engine::Ref<engine::GameObject> useButton;
  engine::Ref<engine::GameObject> used;
  JoystickData joystickData;

 private:
  void MakePreview();

  engine::Ref<engine::GameObject> preview_;
};
