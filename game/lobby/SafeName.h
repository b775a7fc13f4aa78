#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A name that came from another player (a lobby's, a member's), made fit to put on screen: bytes
// that are not UTF-8 become U+FFFD, control and direction-override characters are dropped (they
// could break a line or turn the text around), and a long name is cut to `maxCharacters` with an
// ellipsis as its last character.
class SafeName {
 public:
  static constexpr std::size_t kMaxCharacters = 24;

  static std::string Of(std::string_view text, std::size_t maxCharacters = kMaxCharacters);
};
