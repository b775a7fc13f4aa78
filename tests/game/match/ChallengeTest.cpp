/*
 * Follows the challenge ladder: which level is current, which board and traps are recorded for it,
 * and what is really placed on the field. The tests prepare Settings before Start, because the
 * start builds from the stored level and record. A match is finished by setting a score to 6 and
 * adding the seventh point, and OnReset then builds the field for the level now current.
 */
#include <gtest/gtest.h>

#include <limits>

#include "game/core/LevelData.h"
#include "game/match/GameLoader.h"
#include "game/match/TrapPoint.h"
#include "MatchTestSupport.h"

namespace {

struct Placed {
  std::string board;
  std::vector<std::string> traps;
  // Compares names, not objects, so a field rebuilt from the same record equals the earlier one.
  bool operator==(const Placed&) const = default;
};

Placed OnTheField(gametest::MatchApp& m) {
  Placed p;
  GameLoader& loader = *m.game().gameLoader;
  p.board = loader.board ? loader.board->Name() : "";
  // An empty trap point adds a dash, which keeps the positions in the list in step with the
  // loader's points.
  for (auto& point : loader.trapPoints) p.traps.push_back(point->trapObject ? point->trapObject->Name() : "-");
  return p;
}

TEST(Challenge, AStartWithoutARecordMakesOneAndBuildsItsBoardAndTraps) {
  gametest::MatchApp m;
  EXPECT_FALSE(Settings::LevelData().has_value());
  m.Start(Settings::GameMode::Challenge);
  std::optional<LevelData> record = Settings::LevelData();
  ASSERT_TRUE(record.has_value());
  // One entry for each trap point: the number is an index into the traps, and -1 leaves the point
  // empty.
  EXPECT_EQ(record->trapsIndex, (std::vector<int32_t>{0, -1, -1})) << "level 0 shows the first trap alone";
  Placed placed = OnTheField(m);
  EXPECT_EQ(placed.board, "Board_Classic");
  EXPECT_EQ(placed.traps, (std::vector<std::string>{"TeleportPair", "-", "-"}));
  ASSERT_FALSE(m.analytics->events.empty());
  EXPECT_EQ(m.analytics->events.back().name, "level_start");
  EXPECT_EQ(m.analytics->events.back().params[0], (AnalyticsParams::value_type{"level_number", 0}));
}

TEST(Challenge, AWinMovesTheLadderOnInOrderAndALossKeepsTheLevel) {
  gametest::MatchApp m;
  Settings::SetCurrentLevel(2);
  m.Start(Settings::GameMode::Challenge);
  Placed level2 = OnTheField(m);
  EXPECT_EQ(level2.traps, (std::vector<std::string>{"-", "TeleportPair", "-"}));
  // This reference turns false once the bot is destroyed, which is how the replacement is noticed
  // further down.
  engine::Ref<BaseMove> firstBot = m.game().p2;

  // A loss, then a retry: the same board and traps.
  m.mode().p2Score = 6;
  m.mode().AddScoreP2();
  EXPECT_EQ(Settings::CurrentLevel(), 2);
  m.Frames(1);
  EXPECT_FALSE(firstBot) << "a fresh bot after each finished level";
  m.game().OnReset();
  m.Frames(1);
  EXPECT_EQ(OnTheField(m), level2);

  // A win: level, record, bot, in that order, and the next level only once play goes on.
  gametest::EventLog levels({EventKey::LEVEL_CHANGED});
  // Drops the events of the start and the loss, so the first entry below belongs to the win.
  m.analytics->events.clear();
  m.mode().p1Score = 6;
  m.mode().AddScoreP1();
  EXPECT_EQ(Settings::CurrentLevel(), 3);
  // Two edge traps and two middle ones: level 3 is the first with a middle trap alone.
  EXPECT_EQ(Settings::LevelData()->trapsIndex, (std::vector<int32_t>{-1, -1, 3})) << "level 3 record stored";
  ASSERT_FALSE(m.analytics->events.empty());
  EXPECT_EQ(m.analytics->events[0].name, "level_finish");
  // The event carries the level just won, 2, although the current level has already become 3.
  EXPECT_EQ(m.analytics->events[0].params[0], (AnalyticsParams::value_type{"level", 2}));
  EXPECT_EQ(OnTheField(m), level2) << "the won level stays on screen";
  m.Frames(1);
  m.game().OnReset();
  m.Frames(1);
  // The stored record (-1, -1, 3) now appears on the field: trap 3 on the third point and the
  // other two empty.
  EXPECT_EQ(OnTheField(m).traps, (std::vector<std::string>{"-", "-", "SpinningBar"}));
}

TEST(Challenge, AWinOnTheTopRungStaysOnIt) {
  // The largest value the level can hold; adding one to it would overflow a signed integer.
  constexpr int32_t kTop = std::numeric_limits<int32_t>::max();
  gametest::MatchApp m;
  Settings::SetCurrentLevel(kTop);
  m.Start(Settings::GameMode::Challenge);
  m.mode().p1Score = 6;
  m.mode().AddScoreP1();
  EXPECT_EQ(Settings::CurrentLevel(), kTop);
  EXPECT_EQ(Settings::LevelMax(), kTop);
  EXPECT_TRUE(Settings::LevelData().has_value()) << "the next record is still made";
  m.Frames(30);
}

TEST(Challenge, ARecordBeyondTheCatalogueIsClampedToItsLastBoardAndTrap) {
  gametest::MatchApp m;
  // Stored before the start, so the match uses this record instead of making one. Both 99s are
  // held to the last entry, while -1 must stay an empty point and not be clamped to a trap.
  Settings::SetLevelData(LevelData{99, {99, -1, 99}});
  m.Start(Settings::GameMode::Challenge);
  Placed placed = OnTheField(m);
  EXPECT_EQ(placed.board, "Board_Bumpers");
  EXPECT_EQ(placed.traps, (std::vector<std::string>{"SpinningBar", "-", "SpinningBar"}));
}

}  // namespace
