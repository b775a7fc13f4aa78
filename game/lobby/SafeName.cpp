/*
 * Makes a name displayable by decoding it to code points, dropping the disruptive ones, cutting
 * the rest to length and encoding it again. Working on code points means the cut can't split a
 * multi-byte character. Decode yields only valid code points, which is why Encode writes them
 * without checks.
 */
#include "game/lobby/SafeName.h"

#include <cstdint>
#include <vector>

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kEllipsis = 0x2026;

// The code points of `text`; each ill-formed sequence (a stray continuation byte, a lead byte
// without its continuations, an overlong form, a surrogate, anything past U+10FFFF) is one U+FFFD.
std::vector<char32_t> Decode(std::string_view text) {
  std::vector<char32_t> out;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    }
    std::size_t need = 0;
    char32_t value = 0;
    char32_t least = 0;
    // Lead bytes C0, C1 and F5 upwards, like stray continuation bytes, match no branch; need stays
    // 0 and the byte is replaced.
    if (lead >= 0xC2 && lead <= 0xDF) {
      need = 1, value = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      need = 2, value = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      need = 3, value = lead & 0x07, least = 0x10000;
    }
    std::size_t taken = 1;
    bool ok = need != 0;
    for (std::size_t k = 0; ok && k < need; ++k) {
      // The byte that breaks a sequence is not consumed, so it is read again as a lead: E2 82 41
      // gives U+FFFD and then A.
      if (i + taken >= text.size() || (static_cast<unsigned char>(text[i + taken]) & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      value = (value << 6) | (static_cast<unsigned char>(text[i + taken]) & 0x3F);
      ++taken;
    }
    // The lower bound catches overlong forms: E0 80 AF decodes to 0x2F, below 0x800, and is
    // replaced.
    ok = ok && value >= least && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
    out.push_back(ok ? value : kReplacement);
    i += taken;
  }
  return out;
}

// Each continuation byte carries six bits, highest first: 0x20AC is written as E2 82 AC.
void Encode(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool Dropped(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F)  // C0, DEL and C1 controls
         || c == 0x2028 || c == 0x2029         // line and paragraph separators
         || (c >= 0x202A && c <= 0x202E)       // embeddings and overrides
         || (c >= 0x2066 && c <= 0x2069)       // isolates
         || c == 0x200E || c == 0x200F || c == 0x061C;  // direction marks
}

}  // namespace

std::string SafeName::Of(std::string_view text, std::size_t maxCharacters) {
  std::vector<char32_t> kept;
  for (char32_t c : Decode(text)) {
    if (!Dropped(c)) kept.push_back(c);
  }
  // The ellipsis takes one of the places: 30 kept characters with a limit of 24 become 23 and the
  // ellipsis. Dropped characters don't count. A limit of 0 means no cut, and testing for it keeps
  // the subtraction below from wrapping.
  if (maxCharacters > 0 && kept.size() > maxCharacters) {
    kept.resize(maxCharacters - 1);
    kept.push_back(kEllipsis);
  }
  std::string out;
  out.reserve(kept.size());
  for (char32_t c : kept) Encode(c, out);
  return out;
}
