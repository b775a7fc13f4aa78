#pragma once

#include "engine/object/Ref.h"
#include "engine/ui/Image.h"
#include "game/core/BallData.h"
#include "game/shop/SkinItem.h"

// A puck skin in the shop: its picture, its price and the controls of a skin row.
class BallItem : public SkinItem<BallData> {
  ENGINE_COMPONENT(BallItem)

 public:
  void Reflect(engine::Reflector& r) override;

  engine::Ref<engine::Image> icon;
  BallData ballData;

 protected:
  BallData& Skin() override { return ballData; }
  const BallData& Skin() const override { return ballData; }
  void ShowSkin() override;
  void LogPurchase() override;
};
