/*
 * Checks the conversion between service timestamps and file times, which count 10000 units to the
 * millisecond from the start of 1601. The table runs known dates through both directions, and the
 * remaining tests cover rounding and the current clock.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "game/lobby/FileTime.h"
#include "services/api/Timestamp.h"

namespace {

struct KnownMoment {
  const char* text;
  std::int64_t fileTime;
};

class FileTimeKnownTest : public ::testing::TestWithParam<KnownMoment> {};

TEST_P(FileTimeKnownTest, ConvertsBothWays) {
  auto moment = services::api::ParseTimestamp(GetParam().text);
  // The optional is dereferenced next, so a text that fails to parse must end the test here.
  ASSERT_TRUE(moment.has_value());
  EXPECT_EQ(FileTime::FromTimestamp(*moment), GetParam().fileTime);
  EXPECT_EQ(FileTime::ToTimestamp(GetParam().fileTime), *moment);
}

INSTANTIATE_TEST_SUITE_P(Dates, FileTimeKnownTest,
                         ::testing::Values(KnownMoment{"1601-01-01T00:00:00Z", 0},
                                           KnownMoment{"1601-01-01T00:00:00.001Z", 10000},
                                           KnownMoment{"1900-01-01T00:00:00Z", 94354848000000000},
                                           KnownMoment{"1970-01-01T00:00:00Z", 116444736000000000},
                                           KnownMoment{"2000-01-01T00:00:00Z", 125911584000000000},
                                           KnownMoment{"2026-12-24T13:45:00.123Z", 134425935001230000}));

TEST(FileTimeTest, ToTimestampRoundsDownToTheMillisecond) {
  using services::api::Timestamp;
  // 9999 units fall one short of a millisecond, so the result stays at 0.
  EXPECT_EQ(FileTime::ToTimestamp(FileTime::kUnixEpoch + 9999), Timestamp(std::chrono::milliseconds(0)));
  // One unit before 1970 gives -1 ms; cutting toward zero would give 0 and move the moment later.
  EXPECT_EQ(FileTime::ToTimestamp(FileTime::kUnixEpoch - 1), Timestamp(std::chrono::milliseconds(-1)));
}

TEST(FileTimeTest, NowLiesAfterTheGamesOwnStart) {
  // The game was first built in 2026; a clock reading earlier than that is broken.
  auto earliest = FileTime::FromTimestamp(*services::api::ParseTimestamp("2026-01-01T00:00:00Z"));
  EXPECT_GT(FileTime::Now(), earliest);
}

}  // namespace
