#pragma once

#include <string>
#include <string_view>

#include "engine/assets/Reflect.h"
#include "engine/math/Color.h"
#include "game/core/EventKey.h"
#include "game/core/SkinData.h"

// A paddle skin of the shop.
struct JoystickData : SkinData<JoystickData> {
  static constexpr std::string_view UNLOCKED_PREFIX = "UNLOCKED_JOYSTICK";
  static constexpr std::string_view USED = "USED_JOYSTICK";
  static constexpr EventKey UNLOCK_EVENT = EventKey::UNLOCK_JOYSTICK;
  static constexpr EventKey USE_EVENT = EventKey::USE_JOYSTICK;

  std::string model;   // template dressed onto the player's paddle
  std::string sprite;  // the paddle's look (a procedural sprite asset) that the templates wear
  engine::Color color = engine::Color::White();  // tint of the hit burst when this paddle strikes
  std::string icon;    // template of the shop's preview

  void Reflect(engine::Reflector& r) {
    r.Field("id", id);
    r.Field("model", model);
    r.Field("sprite", sprite);
    r.Field("color", color);
    r.Field("icon", icon);
    r.Field("cost", cost);
  }
};
