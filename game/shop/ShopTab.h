#pragma once

#include "engine/math/Color.h"
#include "engine/object/Ref.h"
#include "engine/ui/Image.h"
#include "game/frames/Tab.h"

// A tab whose button lights up while its panel is open.
class ShopTab : public Tab {
  ENGINE_COMPONENT(ShopTab)

 public:
  void Reflect(engine::Reflector& r) override;
  void Show() override;
  void Dismiss() override;

  engine::Ref<engine::Image> tabButton;
  engine::Color activeColor = engine::Color::White();
  engine::Color disableColor = engine::Color::White();
};
