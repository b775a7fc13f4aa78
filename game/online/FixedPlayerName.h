#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "net/Wire.h"

// A player's name in 32 bytes of its own, so it can sit in a fixed-size record: at most 29 bytes
// of UTF-8. A longer name is cut before the first character that does not fit whole, never in
// the middle of one.
class FixedPlayerName {
 public:
  static constexpr std::size_t kStorageBytes = 32;
  static constexpr std::size_t kMaxBytes = 29;

  FixedPlayerName() = default;
  FixedPlayerName(std::string_view text);  // NOLINT: a name is written as text
  FixedPlayerName(const std::string& text) : FixedPlayerName(std::string_view(text)) {}  // NOLINT
  FixedPlayerName(const char* text) : FixedPlayerName(std::string_view(text != nullptr ? text : "")) {}  // NOLINT

  operator std::string() const { return ToString(); }  // NOLINT: reads as the text it holds
  std::string ToString() const { return std::string(m_Name.data(), length_); }
  std::string_view View() const { return {m_Name.data(), length_}; }
  std::size_t Length() const { return length_; }

  bool operator==(const FixedPlayerName& other) const { return View() == other.View(); }

  // Where text may be cut so that no character is split: the largest length up to `limit`
  // that ends on a character boundary.
  static std::size_t CutPoint(std::string_view text, std::size_t limit);
  // Whether the bytes end with a whole character (a name that came over the wire must).
  static bool EndsWhole(std::string_view text);

 private:
  std::uint16_t length_ = 0;
  // The text and a terminating zero; the bytes after it stay zero.
  std::array<char, kStorageBytes - sizeof(std::uint16_t)> m_Name{};
};

static_assert(sizeof(FixedPlayerName) == FixedPlayerName::kStorageBytes);

namespace net {
// u16 byte count (0..29) and the UTF-8 bytes, like any text; a count over 29 or a last
// character cut short is refused.
template <>
struct WireValue<FixedPlayerName> {
  static void Write(WireWriter& w, const FixedPlayerName& v) {
    w.U16(static_cast<std::uint16_t>(v.Length()));
    w.Raw(std::span(reinterpret_cast<const std::uint8_t*>(v.View().data()), v.Length()));
  }
  static std::optional<FixedPlayerName> Read(WireReader& r) {
    auto n = r.U16();
    if (!n) return std::nullopt;
    if (*n > FixedPlayerName::kMaxBytes) {
      r.Fail();
      return std::nullopt;
    }
    auto raw = r.Raw(*n);
    if (!raw) return std::nullopt;
    std::string_view text(reinterpret_cast<const char*>(raw->data()), raw->size());
    if (!FixedPlayerName::EndsWhole(text)) {
      r.Fail();
      return std::nullopt;
    }
    return FixedPlayerName(text);
  }
};
}  // namespace net
