#pragma once

#include <cstdint>
#include <string>

#include "engine/assets/Reflect.h"

// A puck skin of the shop. Owned and in-use facts live in the store, read afresh every time.
struct BallData {
  std::string id;
  std::string icon;  // the puck's sprite (a procedural sprite asset), on the field and in the shop
  int32_t cost = 0;  // 0: free and always owned

  void Reflect(engine::Reflector& r) {
    r.Field("id", id);
    r.Field("icon", icon);
    r.Field("cost", cost);
  }

  std::string UNLOCKED_KEY() const { return "UNLOCKED_BALL" + id; }
  static std::string USED_KEY() { return "USED_BALL"; }

  bool Unlocked() const;
  void SetUnlocked(bool value) const;
  bool Used() const;
  // Owns it (EventKey::UNLOCK_BALL), then wears it.
  void Unlock() const;
  // Wears it (EventKey::USE_BALL); ownership is the shop's to check.
  void Use() const;
};
