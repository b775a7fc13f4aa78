#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

// Text is UTF-8 everywhere; limits, masking and backspace count characters (code points), not
// bytes, so "é" or "•" is one character like "e".

// The index just past the code point that starts at `i`.
inline std::size_t Utf8Next(std::string_view s, std::size_t i) {
  if (i >= s.size()) return s.size();
  ++i;
  while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  return i;
}

inline std::size_t Utf8Length(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); i = Utf8Next(s, i)) ++n;
  return n;
}

// Removes the last code point; false when there was none.
inline bool Utf8PopBack(std::string& s) {
  if (s.empty()) return false;
  std::size_t i = s.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  s.erase(i);
  return true;
}

// The first `count` code points.
inline std::string Utf8Prefix(std::string_view s, std::size_t count) {
  std::size_t i = 0;
  for (std::size_t n = 0; n < count && i < s.size(); ++n) i = Utf8Next(s, i);
  return std::string(s.substr(0, i));
}

}  // namespace engine
