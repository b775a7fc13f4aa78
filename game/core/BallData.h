#pragma once

#include <string>
#include <string_view>

#include "engine/assets/Reflect.h"
#include "game/core/EventKey.h"
#include "game/core/SkinData.h"

// A puck skin of the shop.
struct BallData : SkinData<BallData> {
  static constexpr std::string_view UNLOCKED_PREFIX = "UNLOCKED_BALL";
  static constexpr std::string_view USED = "USED_BALL";
  static constexpr EventKey UNLOCK_EVENT = EventKey::UNLOCK_BALL;
  static constexpr EventKey USE_EVENT = EventKey::USE_BALL;

  std::string icon;  // the puck's sprite (a procedural sprite asset), on the field and in the shop

  void Reflect(engine::Reflector& r) {
    r.Field("id", id);
    r.Field("icon", icon);
    r.Field("cost", cost);
  }
};
