#include "game/online/FixedPlayerName.h"

#include <algorithm>

namespace {
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The length a character starting with `lead` has; 0 for a byte no character starts with.
std::size_t SequenceLength(char lead) {
  const auto b = static_cast<unsigned char>(lead);
  if (b < 0x80) return 1;
  if ((b & 0xE0) == 0xC0) return 2;
  if ((b & 0xF0) == 0xE0) return 3;
  if ((b & 0xF8) == 0xF0) return 4;
  return 0;
}
}  // namespace

FixedPlayerName::FixedPlayerName(std::string_view text) {
  const std::size_t n = CutPoint(text, kMaxBytes);
  std::copy_n(text.data(), n, m_Name.data());
  length_ = static_cast<std::uint16_t>(n);
}

std::size_t FixedPlayerName::CutPoint(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text.size();
  // The byte just past the limit starts the part left out; while it continues a character,
  // that character began inside the limit and goes out whole with it.
  std::size_t cut = limit;
  while (cut > 0 && IsContinuation(text[cut])) --cut;
  return cut;
}

bool FixedPlayerName::EndsWhole(std::string_view text) {
  std::size_t start = text.size();
  while (start > 0 && IsContinuation(text[start - 1])) --start;
  if (start == 0) return text.empty();
  const std::size_t need = SequenceLength(text[start - 1]);
  return need != 0 && need == text.size() - (start - 1);
}
