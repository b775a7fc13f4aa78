#pragma once

#include <cstdint>
#include <string>

// What a puck skin and a paddle skin of the shop share: an id and a price, and the owned and
// in-use facts, which live in the store under the kind's keys and are read afresh every time.
// Kind is the skin record itself; it names UNLOCKED_PREFIX, USED, UNLOCK_EVENT and USE_EVENT.
template <class Kind>
struct SkinData {
  std::string id;
  int32_t cost = 0;  // 0: free and always owned

  std::string UNLOCKED_KEY() const { return std::string(Kind::UNLOCKED_PREFIX) + id; }
  static std::string USED_KEY() { return std::string(Kind::USED); }

  bool Unlocked() const;
  void SetUnlocked(bool value) const;
  bool Used() const;
  // Owns it (the kind's UNLOCK_EVENT), then wears it.
  void Unlock() const;
  // Wears it (the kind's USE_EVENT); ownership is the shop's to check.
  void Use() const;
};
