/*
 * Feeds names through SafeName::Of and compares the result byte for byte: malformed UTF-8 turns
 * into U+FFFD, control and direction characters vanish, and a long name is cut to a bound counted
 * in characters.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/lobby/SafeName.h"

namespace {

using namespace std::string_literals;

std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(SafeName, ShowsWhatAnotherPlayerTypedWithoutLettingItHarmTheScreen) {
  struct Case {
    const char* what;
    std::string in;
    std::string shown;
  };
  const std::string fffd = "\xEF\xBF\xBD";
  const std::string ellipsis = "\xE2\x80\xA6";
  // Some literals are split, as in "a\x80" "b", because a hex escape would otherwise swallow the
  // letter after it. A sequence cut short gives one mark (E2 82), while C0 AF gives one for each
  // byte.
  const Case cases[] = {
      {"plain", "Owl007", "Owl007"},
      {"empty", "", ""},
      {"letters beyond ASCII stay", "Zo\xC3\xAB \xE5\x90\x8D\xE5\x89\x8D \xF0\x9F\x98\x80", "Zo\xC3\xAB \xE5\x90\x8D\xE5\x89\x8D \xF0\x9F\x98\x80"},
      {"a stray continuation byte", "a\x80" "b", "a" + fffd + "b"},
      {"a lead byte cut short", "a\xE2\x82" "b", "a" + fffd + "b"},
      {"a lead byte at the end", "ab\xF0\x9F", "ab" + fffd},
      {"an overlong slash", "\xC0\xAF", fffd + fffd},
      {"an encoded surrogate", "\xED\xA0\x80", fffd},
      {"past U+10FFFF", "\xF4\x90\x80\x80", fffd},
      {"bytes no UTF-8 has", "\xFF\xFE", fffd + fffd},
      {"line breaks and tabs", "two\nlines\r\tend", "twolinesend"},
      {"NUL and escape", "a\0b\x1b[31m"s, "ab[31m"},
      {"DEL and C1 controls", "a\x7F" "b\xC2\x85" "c", "abc"},
      {"line separator", "a\xE2\x80\xA8" "b", "ab"},
      {"right-to-left override", "\xE2\x80\xAE" "evil", "evil"},
      {"isolate and mark", "\xE2\x81\xA6" "x\xE2\x80\x8F", "x"},
      {"exactly 24 stays whole", std::string(24, 'n'), std::string(24, 'n')},
      {"25 is cut with an ellipsis", std::string(25, 'n'), std::string(23, 'n') + ellipsis},
      {"cut by characters, not bytes", Repeat("\xC3\xA9", 30), Repeat("\xC3\xA9", 23) + ellipsis},
      {"dropped characters do not count", std::string(24, 'n') + "\n\n", std::string(24, 'n')},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SafeName::Of(c.in), c.shown) << c.what;
  }
}

// The ellipsis counts towards the bound: with 4, six letters keep three and gain the ellipsis,
// while exactly four pass whole.
TEST(SafeName, TakesItsOwnBound) {
  EXPECT_EQ(SafeName::Of("abcdef", 4), "abc\xE2\x80\xA6");
  EXPECT_EQ(SafeName::Of("abcd", 4), "abcd");
}

}  // namespace
