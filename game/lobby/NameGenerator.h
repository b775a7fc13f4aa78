#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A default online name made from the player's identifier: an animal and three digits. The same
// identifier always gives the same name, on every device.
class NameGenerator {
 public:
  static std::string GetName(std::string_view userId);
  // The 32-bit hash the name is picked by, over the identifier's UTF-16 code units.
  static std::int32_t HashOf(std::string_view userId);
};
