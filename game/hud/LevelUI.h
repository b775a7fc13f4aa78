#pragma once

#include "engine/object/Ref.h"
#include "engine/ui/Text.h"

// The challenge level being played, at the top of the match screen; empty in the other modes.
class LevelUI : public engine::Component {
  ENGINE_COMPONENT(LevelUI)

 public:
  void Reflect(engine::Reflector& r) override;
  void OnEnable() override;
  void OnDisable() override;

  void OnChanged();

  engine::Ref<engine::Text> levelText;
};
