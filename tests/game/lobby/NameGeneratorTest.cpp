#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "game/lobby/NameGenerator.h"

namespace {

using namespace std::string_literals;

// Names worked out by hand from the hash's definition (two 5381-seeded accumulators over the
// identifier's UTF-16 units in pairs), not by this code; the same identifier must give the same
// name on every device, so these may never change.
TEST(NameGenerator, GivesTheNameEveryDeviceAgreesOn) {
  struct Case {
    std::string id;
    std::int32_t hash;
    const char* name;
  };
  const Case cases[] = {
      {"", 371857150, "Rabbit150"},
      {"a", 372029373, "Bear373"},
      {"ab", 1093630535, "Vulture535"},
      {"abc", 1099313834, "Owl834"},
      {"player-1", -243868997, "Jerboa997"},  // a negative hash goes by its magnitude
      {"Xq9fT2mZcWbL0pRr", -1247708115, "Frog115"},
      {"Zo\xC3\xAB", 1502600166, "Moth166"},                                                // Zoë
      {"\xE5\x90\x8D\xE5\x89\x8D\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88", -1556970533, "Vulture533"},  // 名前テスト
      {"\xF0\x9F\x98\x80x", 1131360249, "Vulture249"},         // an emoji is two UTF-16 units
      {"a\xC3\xA9\xF0\x9F\x98\x80", 515394293, "Heron293"},   // aé😀
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(NameGenerator::HashOf(c.id), c.hash);
    EXPECT_EQ(NameGenerator::GetName(c.id), c.name);
  }
}

TEST(NameGenerator, StopsAtAZeroUnitInEitherAccumulator) {
  EXPECT_EQ(NameGenerator::GetName("ab\0cd"s), "Vulture535") << "as \"ab\"";
  EXPECT_EQ(NameGenerator::GetName("a\0bc"s), "Bear373") << "as \"a\"";
}

TEST(NameGenerator, WritesSmallNumbersWithThreeDigits) {
  // Any identifier whose hash ends in 0..99 must still read as three digits.
  int seen = 0;
  for (int i = 0; i < 5000 && seen < 3; ++i) {
    std::string id = "id" + std::to_string(i);
    std::int64_t hash = NameGenerator::HashOf(id);
    std::int64_t magnitude = hash < 0 ? -hash : hash;
    if (magnitude % 1000 >= 100) continue;
    ++seen;
    std::string name = NameGenerator::GetName(id);
    ASSERT_GE(name.size(), 3u);
    std::string digits = name.substr(name.size() - 3);
    char expected[4];
    std::snprintf(expected, sizeof expected, "%03d", static_cast<int>(magnitude % 1000));
    EXPECT_EQ(digits, expected) << id;
    EXPECT_EQ(name.find_first_of("0123456789"), name.size() - 3) << id;
  }
  EXPECT_EQ(seen, 3);
}

}  // namespace
