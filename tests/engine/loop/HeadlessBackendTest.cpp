// The paced headless clock, against a wall the test moves itself: how far the game clock may run
// ahead of the wall, what a stall costs, and that an unpaced run never waits.
#include <gtest/gtest.h>

#include <vector>

#include "support/EngineTestSupport.h"

namespace {

// A wall that moves only when the backend sleeps, or when the test says the frame took time.
struct FakeWall {
  double now = 1000.0;
  double slept = 0.0;
  int sleeps = 0;
  engine::HeadlessBackend::Wall Make() {
    return {[this] { return now; }, [this](double s) {
              now += s;
              slept += s;
              ++sleeps;
            }};
  }
};

struct PaceCase {
  const char* name;
  double pace;
  double frameCost;  // wall seconds each frame's work takes
  int frames;
  double wallSeconds;  // what the run takes on the wall
};

class PacedClockTest : public ::testing::TestWithParam<PaceCase> {};

TEST_P(PacedClockTest, TheGameClockNeverRunsAheadOfTheWallTimesThePace) {
  const PaceCase& c = GetParam();
  enginetest::HeadlessApp h;
  FakeWall wall;
  h.backend->SetPace(c.pace, wall.Make());
  const double start = wall.now;
  for (int i = 0; i < c.frames; ++i) {
    h.app->Step();
    EXPECT_LE(h.backend->Now(), (wall.now - start) * c.pace + 1e-9) << "frame " << i;
    wall.now += c.frameCost;
  }
  EXPECT_NEAR(h.backend->Now(), c.frames / 60.0, 1e-9) << "whole frames of game time, as unpaced";
  EXPECT_NEAR(wall.now - start, c.wallSeconds, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Table, PacedClockTest,
                         ::testing::Values(PaceCase{"RealTime", 1.0, 0.0, 120, 2.0},
                                           PaceCase{"FourTimesFaster", 4.0, 0.0, 120, 0.5},
                                           PaceCase{"HalfSpeed", 0.5, 0.0, 60, 2.0},
                                           // Work shorter than a frame is slept around, not added.
                                           PaceCase{"WorkWithinTheFrame", 1.0, 0.01, 120, 2.0 + 0.01}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PacedClock, AStallIsMadeUpOnlyAQuarterSecondDeep) {
  enginetest::HeadlessApp h;
  FakeWall wall;
  h.backend->SetPace(1.0, wall.Make());
  for (int i = 0; i < 30; ++i) h.app->Step();
  wall.now += 3.0;  // the machine froze
  const int sleepsBefore = wall.sleeps;
  int unslept = 0;
  while (wall.sleeps == sleepsBefore && unslept < 1000) {
    h.app->Step();
    ++unslept;
  }
  // The frames that catch up run back to back; three seconds of them would flood the network.
  EXPECT_LE(unslept, static_cast<int>(engine::HeadlessBackend::kMaxCatchUpSeconds * 60.0) + 2);
  EXPECT_GE(unslept, 1);
}

TEST(PacedClock, AnUnpacedRunNeverWaitsAndAPaceOfZeroTurnsPacingOff) {
  enginetest::HeadlessApp h;
  FakeWall wall;
  h.backend->SetPace(2.0, wall.Make());
  h.app->Step();
  h.app->Step();
  EXPECT_GT(wall.sleeps, 0);
  h.backend->SetPace(0.0, wall.Make());
  const int sleeps = wall.sleeps;
  for (int i = 0; i < 600; ++i) h.app->Step();
  EXPECT_EQ(wall.sleeps, sleeps);
  EXPECT_EQ(h.backend->Pace(), 0.0);
  EXPECT_NEAR(h.backend->Now(), 602 / 60.0, 1e-9);
}

}  // namespace
