#pragma once

#include "engine/object/Ref.h"
#include "engine/ui/Text.h"

// The coin bonus for watching a rewarded video; gone once it has paid.
class RewardButton : public engine::Component {
  ENGINE_COMPONENT(RewardButton)

 public:
  void Reflect(engine::Reflector& r) override;
  void OnEnable() override;

  void Get();

  engine::Ref<engine::Text> text;
};
