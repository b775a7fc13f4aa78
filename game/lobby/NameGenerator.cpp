/*
 * Turns an identifier into a name: the text is decoded to UTF-16 units, the units are folded into
 * two interleaved 32-bit hashes, and the magnitude of their combination picks both the animal and
 * the digits. No state or randomness takes part, so any change to the constants, the decoding or
 * the animal list changes names.
 */
#include "game/lobby/NameGenerator.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// The pick is the hash modulo the array size, so adding, removing or reordering entries renames
// existing players.
constexpr std::array<const char*, 22> kAnimals = {"Ant",   "Bear",   "Crow",   "Dog",   "Eel",     "Frog",
                                                   "Gopher", "Heron", "Ibex",   "Jerboa", "Koala",  "Llama",
                                                   "Moth",  "Newt",   "Owl",    "Puffin", "Rabbit", "Snake",
                                                   "Trout", "Vulture", "Wolf", "Zebra"};

// The text as UTF-16 code units; a byte that is not part of well-formed UTF-8 counts as U+FFFD.
std::vector<std::uint16_t> Utf16(std::string_view text) {
  std::vector<std::uint16_t> units;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::uint32_t code = 0xFFFD;
    std::size_t length = 1;
    if (lead < 0x80) {
      code = lead;
    } else {
      const std::size_t need = lead >= 0xF0 && lead < 0xF5 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
      if (need != 0 && need <= 4 && i + need <= text.size()) {
        // The mask keeps the lead byte's payload bits. For C3 A9, need is 2 and the mask 0x1F,
        // leaving 3; the next byte adds 0x29, giving 0xE9.
        std::uint32_t value = lead & (0xFFu >> (need + 1));
        bool ok = true;
        for (std::size_t k = 1; k < need; ++k) {
          const auto next = static_cast<unsigned char>(text[i + k]);
          if ((next & 0xC0) != 0x80) ok = false;
          value = (value << 6) | (next & 0x3F);
        }
        const bool shortest = (need == 2 && value >= 0x80) || (need == 3 && value >= 0x800) || (need == 4 && value >= 0x10000);
        if (ok && shortest && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF)) {
          code = value;
          length = need;
        }
      }
    }
    // Code points past 0xFFFF take a surrogate pair: 0x1F600 becomes 0xF600 after the subtraction,
    // then D83D and DE00.
    if (code >= 0x10000) {
      code -= 0x10000;
      units.push_back(static_cast<std::uint16_t>(0xD800 + (code >> 10)));
      units.push_back(static_cast<std::uint16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      units.push_back(static_cast<std::uint16_t>(code));
    }
    i += length;
  }
  return units;
}

}  // namespace

std::int32_t NameGenerator::HashOf(std::string_view userId) {
  const std::vector<std::uint16_t> units = Utf16(userId);
  std::uint32_t first = 5381;
  std::uint32_t second = 5381;
  // Even positions feed the first hash and odd ones the second; a zero unit ends the text early.
  for (std::size_t i = 0; i < units.size() && units[i] != 0; i += 2) {
    first = (first * 33u) ^ units[i];
    if (i + 1 >= units.size() || units[i + 1] == 0) break;
    second = (second * 33u) ^ units[i + 1];
  }
  // The arithmetic stays unsigned so that overflow wraps; only the result is made signed.
  return static_cast<std::int32_t>(first + second * 1566083941u);
}

std::string NameGenerator::GetName(std::string_view userId) {
  const std::int32_t hash = HashOf(userId);
  // The magnitude; the one value without a positive twin stays as it is and is read unsigned.
  const std::uint32_t h = hash < 0 ? 0u - static_cast<std::uint32_t>(hash) : static_cast<std::uint32_t>(hash);
  char digits[8];
  // Zero-padded to three digits: a magnitude of 1007 gives 007 and animal 1007 % 22 = 17, so
  // Snake007.
  std::snprintf(digits, sizeof digits, "%03u", static_cast<unsigned>(h % 1000));
  return std::string(kAnimals[h % kAnimals.size()]) + digits;
}
