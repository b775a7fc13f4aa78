/*
 * Tests a limiter that lets calls through until a window's quota is reached and holds the last one
 * back until the window closes. Time is a plain number in the fixture that the timers read, so
 * windows of several seconds pass without real waiting. A test queues calls with
 * QueueUntilCooldown, inspects the returned tasks, then moves the clock with Advance or DoneAt,
 * and each step polls the timers.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/routine/Task.h"
#include "engine/routine/Timers.h"
#include "game/lobby/ServiceRateLimiter.h"

namespace {

// A limiter on a clock that moves only when the test moves it, in steps of 10 ms.
struct Fixture {
  std::int64_t now = 0;
  // The clock lambda captures this, so it reads the counter of this very object; a copied fixture
  // would still read the old one's.
  engine::Timers timers{[this] { return now; }};

  std::shared_ptr<ServiceRateLimiter> Make(int calls, float seconds) {
    return std::make_shared<ServiceRateLimiter>(timers, calls, seconds);
  }
  // Moves in whole 10 ms steps, so 25 would move 30. Polling after each step gives timers a chance
  // to fire close to their due time instead of all at the end of a long jump.
  void Advance(std::int64_t ms) {
    for (std::int64_t moved = 0; moved < ms; moved += 10) {
      now += 10;
      timers.Poll();
    }
  }
  // When the task finished, stepping the clock up to `limit` ms.
  std::int64_t DoneAt(const engine::Task<>& task, std::int64_t limit = 60'000) {
    // The result is the time since this call, not the absolute clock, and -1 if the limit passes
    // first.
    const std::int64_t start = now;
    while (!task.IsDone() && now - start < limit) Advance(10);
    return task.IsDone() ? now - start : -1;
  }
};

TEST(ServiceRateLimiter, WindowIsTheCoolDownRoundedUpToTheMillisecondPlusTheBuffer) {
  struct Case {
    float seconds;
    int buffer;
    std::int32_t window;
  };
  // 0.0001 s is 0.1 ms, which rounds up to 1 ms and with the 100 ms buffer gives 101.
  const Case cases[] = {{1.0f, 100, 1100}, {30.0f, 100, 30100}, {6.0f, 100, 6100}, {0.0001f, 100, 101}, {2.5f, 0, 2500}};
  engine::Timers timers([] { return std::int64_t{0}; });
  for (const Case& c : cases) {
    ServiceRateLimiter limiter(timers, 1, c.seconds, c.buffer);
    EXPECT_EQ(limiter.coolDownMS, c.window) << c.seconds << " s with " << c.buffer << " ms";
  }
}

TEST(ServiceRateLimiter, OneCallAWindowWaitsOutTheWindowItOpenedAndASecondIsLetThroughAtOnce) {
  Fixture f;
  auto limiter = f.Make(1, 1.0f);
  std::vector<bool> told;
  limiter->onCooldownChange.Subscribe([&](bool cooling) { told.push_back(cooling); });

  engine::Task<> first = limiter->QueueUntilCooldown();
  EXPECT_TRUE(limiter->IsCoolingDown());
  EXPECT_TRUE(limiter->TaskQueued);
  engine::Task<> second = limiter->QueueUntilCooldown();
  EXPECT_TRUE(second.IsDone()) << "a caller finding one queued is let through; callers that must not overrun check first";
  EXPECT_EQ(f.DoneAt(first), 1100);
  EXPECT_FALSE(limiter->IsCoolingDown());
  EXPECT_FALSE(limiter->TaskQueued);
  EXPECT_EQ(told, (std::vector<bool>{true, false})) << "told once each way";
}

TEST(ServiceRateLimiter, FiveCallsAWindowLetFourGoAtOnceAndTheFifthWaitsForTheWindowToClose) {
  Fixture f;
  auto limiter = f.Make(5, 5.0f);
  std::vector<engine::Task<>> calls;
  for (int i = 0; i < 4; ++i) {
    calls.push_back(limiter->QueueUntilCooldown());
    EXPECT_TRUE(calls.back().IsDone()) << "call " << i + 1;
  }
  f.Advance(1000);
  engine::Task<> fifth = limiter->QueueUntilCooldown();
  EXPECT_FALSE(fifth.IsDone());
  EXPECT_TRUE(limiter->TaskQueued) << "what a sixth caller checks to drop itself";
  // The window lasts 5000 + 100 = 5100 ms and 1000 of them have already passed, which leaves 4100.
  EXPECT_EQ(f.DoneAt(fifth), 4100) << "the window opened by the first call ends 5.1 s after it";

  // The count is whole again for the next window.
  EXPECT_EQ(limiter->TasksLeft(), 5);
  engine::Task<> next = limiter->QueueUntilCooldown();
  EXPECT_TRUE(next.IsDone());
  EXPECT_TRUE(limiter->IsCoolingDown());
}

TEST(ServiceRateLimiter, AWindowStillOpenWhenItsLimiterIsDroppedClosesWithoutFault) {
  Fixture f;
  bool closed = false;
  {
    // This is the test's own pointer to the limiter, and it goes at the end of the block while the
    // window is still open.
    auto limiter = f.Make(2, 1.0f);
    limiter->onCooldownChange.Subscribe([&](bool cooling) { closed = !cooling; });
    engine::Task<> call = limiter->QueueUntilCooldown();
    EXPECT_TRUE(call.IsDone());
  }
  f.Advance(1100);
  EXPECT_TRUE(closed) << "the open window kept its limiter until it closed";
  // Closing must leave no timer behind.
  EXPECT_EQ(f.timers.Pending(), 0u);
}

}  // namespace
