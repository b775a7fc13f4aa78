#pragma once

#include <any>

#include "engine/object/GameObject.h"
#include "engine/object/Ref.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/core/BallData.h"
#include "game/frames/Item.h"

// A puck skin in the shop: its picture and price, and a buy button, a use button or the
// in-use marker depending on whether the player owns it and wears it.
class BallItem : public Item {
  ENGINE_COMPONENT(BallItem)

 public:
  void Reflect(engine::Reflector& r) override;
  void OnEnable() override;
  void OnDisable() override;

  // `data` holds the BallData to show.
  void UpdateUI(View& owner, const std::any& data) override;
  // Redraws the price and the buttons from the store.
  void UpdateUI();
  void Use();
  // Buys it when the purse allows, which also puts it on.
  void Unlock();

  engine::Ref<engine::Image> icon;
  engine::Ref<engine::Text> cost;
  engine::Ref<engine::GameObject> buyButton;
  engine::Ref<engine::GameObject> useButton;
  engine::Ref<engine::GameObject> used;
  BallData ballData;
};
