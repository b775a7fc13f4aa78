#pragma once

#include "engine/object/Component.h"
#include "engine/object/GameObject.h"
#include "engine/object/Ref.h"

// The mark on the menu's DAILY entry while a day of the calendar waits to be claimed.
class DailyBadge : public engine::Component {
  ENGINE_COMPONENT(DailyBadge)

 public:
  void Reflect(engine::Reflector& r) override;
  void Update() override;
  static bool AnyToClaim();

  engine::Ref<engine::GameObject> badge;
};
