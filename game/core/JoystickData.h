#pragma once

#include <cstdint>
#include <string>

#include "engine/assets/Reflect.h"
#include "engine/math/Color.h"

// A paddle skin of the shop. Owned and in-use facts live in the store, read afresh every time.
struct JoystickData {
  std::string id;
  std::string model;   // template dressed onto the player's paddle
  std::string sprite;  // the paddle's look (a procedural sprite asset) that the templates wear
  engine::Color color = engine::Color::White();  // tint of the hit burst when this paddle strikes
  std::string icon;    // template of the shop's preview
  int32_t cost = 0;    // 0: free and always owned

  void Reflect(engine::Reflector& r) {
    r.Field("id", id);
    r.Field("model", model);
    r.Field("sprite", sprite);
    r.Field("color", color);
    r.Field("icon", icon);
    r.Field("cost", cost);
  }

  std::string UNLOCKED_KEY() const { return "UNLOCKED_JOYSTICK" + id; }
  static std::string USED_KEY() { return "USED_JOYSTICK"; }

  bool Unlocked() const;
  void SetUnlocked(bool value) const;
  bool Used() const;
  // Owns it (EventKey::UNLOCK_JOYSTICK), then wears it.
  void Unlock() const;
  // Wears it (EventKey::USE_JOYSTICK); ownership is the shop's to check.
  void Use() const;
};
