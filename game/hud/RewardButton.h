#pragma once

#include "engine/math/Vector3.h"
#include "engine/object/Ref.h"
#include "engine/ui/Text.h"

class CoinUI;

// The coin bonus for watching a rewarded video; gone once it has paid.
class RewardButton : public engine::Component {
  ENGINE_COMPONENT(RewardButton)

 public:
  void Reflect(engine::Reflector& r) override;
  void OnEnable() override;

  void Get();

  engine::Ref<engine::Text> text;

 private:
  CoinUI* Purse() const;
  engine::Vector3 WorldPoint() const;
};
