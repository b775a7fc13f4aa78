/*
 * Checks a player name that holds at most 29 bytes of UTF-8, both in memory and on the wire. The
 * first half turns strings into names and back, and expects a long text to be cut between
 * characters, never inside one. The second half writes a name as a two-byte count followed by its
 * bytes and reads it back. Broken input must give no value and also leave the reader failed.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <string>

#include "game/online/FixedPlayerName.h"

namespace {

struct CutCase {
  const char* name;
  std::string text;
  std::string kept;
};
void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class OnlinePlayerName : public ::testing::TestWithParam<CutCase> {};

// 29 bytes of room: "é" is 2 bytes, "€" 3, "🏒" 4.
TEST_P(OnlinePlayerName, ANameIsKeptWholeOrCutBeforeTheFirstCharacterThatDoesNotFit) {
  // The name is made from a std::string and turned back into one by implicit conversion, so both
  // directions are exercised before ToString is compared.
  const FixedPlayerName name = GetParam().text;
  const std::string back = name;
  EXPECT_EQ(back, GetParam().kept);
  EXPECT_EQ(name.ToString(), GetParam().kept);
  EXPECT_LE(name.Length(), FixedPlayerName::kMaxBytes);
  EXPECT_TRUE(FixedPlayerName::EndsWhole(back));
}

// The edge cases count bytes, not characters. 28 letters and a two-byte "é" make 30, so the whole
// "é" goes and 28 bytes stay; 27 letters and "é" make exactly 29, so it stays and the "b" after it
// is dropped.
INSTANTIATE_TEST_SUITE_P(
    Names, OnlinePlayerName,
    ::testing::Values(CutCase{"Empty", "", ""}, CutCase{"Short", "Puck Hunter", "Puck Hunter"},
                      CutCase{"ExactlyFull", std::string(29, 'a'), std::string(29, 'a')},
                      CutCase{"OneOver", std::string(30, 'a'), std::string(29, 'a')},
                      CutCase{"TwoByteAcrossTheEdge", std::string(28, 'a') + "é", std::string(28, 'a')},
                      CutCase{"TwoByteEndingOnTheEdge", std::string(27, 'a') + "éb", std::string(27, 'a') + "é"},
                      CutCase{"ThreeByteAcrossTheEdge", std::string(27, 'a') + "€", std::string(27, 'a')},
                      CutCase{"FourByteAcrossTheEdge", std::string(26, 'a') + "🏒z", std::string(26, 'a')},
                      CutCase{"FourByteEndingOnTheEdge", std::string(25, 'a') + "🏒z", std::string(25, 'a') + "🏒"}),
    [](const auto& info) { return std::string(info.param.name); });

net::Bytes Encoded(const FixedPlayerName& name) {
  net::WireWriter w;
  net::WireValue<FixedPlayerName>::Write(w, name);
  return w.Take();
}

// The text takes 9 bytes: one each for "Z", "o" and the space, two for "ë" and four for the emoji.
// The count goes out low byte first, hence 9 and then 0. The reader must end exactly at the end,
// with nothing left over.
TEST(OnlinePlayerNameWire, ANameGoesOutAsCountedTextAndComesBackTheSame) {
  const FixedPlayerName sent = std::string("Zoë 🏒");
  const net::Bytes bytes = Encoded(sent);
  ASSERT_EQ(bytes.size(), 2u + 9u);
  EXPECT_EQ(bytes[0], 9u);
  EXPECT_EQ(bytes[1], 0u);
  net::WireReader r(bytes);
  auto got = net::WireValue<FixedPlayerName>::Read(r);
  ASSERT_TRUE(got.has_value());
  EXPECT_TRUE(r.atEnd());
  EXPECT_EQ(*got, sent);
}

struct BadWire {
  const char* name;
  net::Bytes bytes;
};
void PrintTo(const BadWire& c, std::ostream* os) { *os << c.name; }

class OnlinePlayerNameRefused : public ::testing::TestWithParam<BadWire> {};

// Having no value is not enough: the reader itself must be marked as failed, so that the caller
// can tell a refused message from its state.
TEST_P(OnlinePlayerNameRefused, AReadThatDoesNotFitIsRefusedAndFailsTheReader) {
  net::WireReader r(GetParam().bytes);
  EXPECT_FALSE(net::WireValue<FixedPlayerName>::Read(r).has_value());
  EXPECT_TRUE(r.failed());
}

// Builds a message whose count and actual length are chosen separately, so that the count can be
// wrong. Counted(10, 9) promises 10 bytes and delivers 9.
net::Bytes Counted(std::uint16_t count, std::size_t present, std::uint8_t fill = 'a') {
  net::Bytes b{static_cast<std::uint8_t>(count & 0xFF), static_cast<std::uint8_t>(count >> 8)};
  b.insert(b.end(), present, fill);
  return b;
}

// {0x05} is half a count. Counted(30, 30) is complete but one byte over the room of a name, and
// unlike a long string it is refused, not cut. 0xC3 opens a two-byte character that never gets its
// second byte, and 0xA9 can only continue a character, not begin one.
INSTANTIATE_TEST_SUITE_P(Wire, OnlinePlayerNameRefused,
                         ::testing::Values(BadWire{"NoCount", {0x05}},
                                           BadWire{"ShorterThanItsCount", Counted(10, 9)},
                                           BadWire{"LongerThanANameMayBe", Counted(30, 30)},
                                           BadWire{"CountFarPastTheEnd", Counted(0xFFFF, 4)},
                                           BadWire{"LastCharacterCutShort", {0x02, 0x00, 'a', 0xC3}},
                                           BadWire{"OnlyAContinuation", {0x01, 0x00, 0xA9}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
