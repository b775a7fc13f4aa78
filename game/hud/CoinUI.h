#pragma once

#include "engine/math/Vector3.h"
#include "engine/object/Ref.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/Text.h"

// The player's coins, kept current while shown; it shakes when a purchase is refused.
class CoinUI : public engine::Component {
  ENGINE_COMPONENT(CoinUI)

 public:
  void Reflect(engine::Reflector& r) override;
  void OnEnable() override;
  void OnDisable() override;

  // The balance is read from the store, whatever the event carried.
  void OnChanged();
  void NotSpend();

  engine::Ref<engine::Text> coinText;
  engine::Vector3 firstPos;  // local position at rest, taken when it becomes active

 private:
  void StopShake();

  engine::Tween shake_;
};
