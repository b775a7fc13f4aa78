/*
 * Tests the generator that turns a level number into three trap places and a board. Small
 * catalogues are built by hand so that the expected indexes can be worked out, and a seeded random
 * source makes the runs repeatable. Early levels are fixed, later ones are drawn at random, so
 * those are checked by set membership and by frequency.
 */
#include <gtest/gtest.h>

#include <limits>
#include <set>

#include "engine/math/Random.h"
#include "game/core/GameResource.h"
#include "game/core/LevelData.h"

namespace {

using P = TrapData::Position;

GameResource Catalogue(std::vector<std::vector<P>> traps, int boards) {
  GameResource r;
  // The resource name is the same for all traps; the tests tell them apart by index and by where
  // they may stand.
  for (auto& places : traps) r.traps.push_back({"traps/Any", places});
  for (int i = 0; i < boards; ++i) r.boards.push_back("boards/B" + std::to_string(i));
  return r;
}

TEST(LevelGenerator, ThreeEdgeTrapsAndTwoMiddleOnesComeInTheirBands) {
  // Edge traps (top or bottom): 0, 2, 3. Middle traps: 1, 4.
  GameResource r = Catalogue({{P::Top}, {P::Mid}, {P::Bottom}, {P::Top, P::Bottom}, {P::Mid}}, 1);
  engine::Random random(7);
  // value() throws if nothing could be generated, so this helper suits only catalogues that have
  // both kinds of trap.
  auto at = [&](int level) { return LevelData::Generate(level, r, random).value().trapsIndex; };
  using V = std::vector<int32_t>;
  // Single traps come first: three levels with an edge trap in place 0, two with one in place 1,
  // then two with a middle trap in place 2, taken from the back (4, then 1). An unused place holds
  // -1.
  EXPECT_EQ(at(0), (V{0, -1, -1}));
  EXPECT_EQ(at(1), (V{2, -1, -1}));
  EXPECT_EQ(at(2), (V{3, -1, -1}));
  EXPECT_EQ(at(3), (V{-1, 0, -1}));
  EXPECT_EQ(at(4), (V{-1, 2, -1}));
  EXPECT_EQ(at(5), (V{-1, -1, 4}));
  EXPECT_EQ(at(6), (V{-1, -1, 1}));
  const std::set<int32_t> edge{0, 2, 3}, middle{1, 4};
  // Three edge traps form three pairs, which gives this band three levels and ends it at 9. The
  // pair itself is random, hence the repeated draws.
  for (int level : {7, 8, 9}) {
    for (int i = 0; i < 20; ++i) {
      V t = at(level);
      ASSERT_EQ(t.size(), 3u);
      EXPECT_TRUE(edge.count(t[0]) && edge.count(t[1])) << level;
      EXPECT_EQ(t[2], -1) << level;
    }
  }
  // From level 10 on: place 0 always has an edge trap; the others sometimes.
  int second = 0, third = 0;
  // Runs through levels 10 to 59, each twelve times.
  for (int i = 0; i < 600; ++i) {
    V t = at(10 + i % 50);
    EXPECT_TRUE(edge.count(t[0]));
    if (t[1] != -1) {
      EXPECT_TRUE(edge.count(t[1]));
      ++second;
    }
    if (t[2] != -1) {
      EXPECT_TRUE(middle.count(t[2]));
      ++third;
    }
  }
  // Over 600 draws the share strays by about 0.02 (one standard deviation), so 0.08 leaves roughly
  // four of them.
  EXPECT_NEAR(second / 600.0, 0.5, 0.08);
  EXPECT_NEAR(third / 600.0, 1.0 / 3.0, 0.08);
}

TEST(LevelGenerator, OneTrapOfEachKindSkipsTheSecondPlaceBand) {
  GameResource r = Catalogue({{P::Bottom}, {P::Mid}}, 1);
  engine::Random random(3);
  using V = std::vector<int32_t>;
  // Choosing 2 out of 1 gives a half and not 0, and level 2 still gets its pair, made of the only
  // edge trap twice.
  EXPECT_DOUBLE_EQ(LevelData::ToHop(2, 1), 0.5);
  EXPECT_EQ(LevelData::Generate(0, r, random)->trapsIndex, (V{0, -1, -1}));
  EXPECT_EQ(LevelData::Generate(1, r, random)->trapsIndex, (V{-1, -1, 1}));
  EXPECT_EQ(LevelData::Generate(2, r, random)->trapsIndex, (V{0, 0, -1}));
  for (int level = 3; level < 40; ++level) EXPECT_EQ(LevelData::Generate(level, r, random)->trapsIndex[0], 0);
}

TEST(LevelGenerator, TheBoardPoolGrowsEveryFiveLevels) {
  GameResource three = Catalogue({{P::Top}, {P::Mid}}, 3);
  engine::Random random(11);
  std::set<int32_t> at10, late;
  for (int i = 0; i < 200; ++i) {
    // Levels 0 to 9 must yield board 0 on every draw; level 10 chooses between two boards, and
    // level 500 is held to the three that exist.
    for (int level = 0; level < 10; ++level) ASSERT_EQ(LevelData::Generate(level, three, random)->boardIndex, 0);
    at10.insert(LevelData::Generate(10, three, random)->boardIndex);
    late.insert(LevelData::Generate(500, three, random)->boardIndex);
  }
  EXPECT_EQ(at10, (std::set<int32_t>{0, 1}));
  EXPECT_EQ(late, (std::set<int32_t>{0, 1, 2}));
}

TEST(LevelGenerator, ALevelBelowZeroPlaysAsTheFirst) {
  // No trap at index 0 takes an edge place, so the first level's record cannot come out by luck.
  GameResource r = Catalogue({{P::Mid}, {P::Top}, {P::Bottom}, {P::Top}}, 3);
  // The smallest int32_t has no positive counterpart, so it would expose a negation that
  // overflows.
  for (int32_t level : {-1, -2, -5, -11, std::numeric_limits<int32_t>::min()}) {
    // Both sources start from the same seed for each level, so any random draws match and the
    // records can be compared whole.
    engine::Random first(3), stored(3);
    std::optional<LevelData> expected = LevelData::Generate(0, r, first);
    std::optional<LevelData> got = LevelData::Generate(level, r, stored);
    ASSERT_TRUE(got.has_value()) << level;
    EXPECT_EQ(*got, *expected) << level;
  }
}

TEST(LevelGenerator, CombinationsAndMissingTrapKinds) {
  EXPECT_DOUBLE_EQ(LevelData::ToHop(2, 3), 3.0);
  EXPECT_DOUBLE_EQ(LevelData::ToHop(2, 5), 10.0);
  EXPECT_DOUBLE_EQ(LevelData::ToHop(0, 0), 1.0);
  GameResource noMiddle = Catalogue({{P::Top}}, 1);
  engine::Random random(1);
  // Level 0 would need only an edge trap, yet a catalogue without a middle trap gives no level at
  // all.
  EXPECT_FALSE(LevelData::Generate(0, noMiddle, random).has_value());
}

TEST(LevelGenerator, TheSameSeedGivesTheSameLadder) {
  GameResource r = Catalogue({{P::Top}, {P::Mid}, {P::Bottom}, {P::Top, P::Bottom}, {P::Mid}}, 4);
  engine::Random a(42), b(42);
  // Each source carries its state from one level to the next, so both have to be asked for the
  // same levels in the same order.
  for (int level = 0; level < 100; ++level) EXPECT_EQ(LevelData::Generate(level, r, a), LevelData::Generate(level, r, b));
}

}  // namespace
