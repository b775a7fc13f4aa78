/*
 * Drives Timers with a hand-set clock, so no test really sleeps. Small coroutines await Delay and
 * record that they woke; moving now changes what is due, but only Poll resumes them.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/routine/Task.h"
#include "engine/routine/Timers.h"

namespace {

using namespace std::chrono_literals;

// timers and woke are held by reference across the wait, so woke must outlive any resumption.
engine::Task<> Sleeper(engine::Timers& timers, std::chrono::milliseconds wait, int name, std::vector<int>& woke) {
  engine::Task<> delay = timers.Delay(wait);
  co_await delay;
  woke.push_back(name);
}

TEST(Timers, AWaitEndsAtThePollThatFindsItDueEarliestFirst) {
  std::int64_t now = 1000;
  engine::Timers timers([&] { return now; });
  std::vector<int> woke;
  // Begun in the order 3, 1, 2 and due at 1300, 1100 and 1100, so neither start order nor name
  // order alone explains the result 1, 2, 3.
  engine::Task<> late = Sleeper(timers, 300ms, 3, woke);
  engine::Task<> early = Sleeper(timers, 100ms, 1, woke);
  engine::Task<> tied = Sleeper(timers, 100ms, 2, woke);
  EXPECT_EQ(timers.Pending(), 3u);

  now = 1099;
  timers.Poll();
  EXPECT_TRUE(woke.empty()) << "not due yet";
  now = 1300;  // all due in one poll: by due time, then by the order they began
  EXPECT_TRUE(woke.empty()) << "the clock alone wakes nobody";
  timers.Poll();
  EXPECT_EQ(woke, (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(late.IsDone() && early.IsDone() && tied.IsDone());
  EXPECT_EQ(timers.Pending(), 0u);
}

engine::Task<> Chain(engine::Timers& timers, int& steps) {
  for (int i = 0; i < 3; ++i) {
    engine::Task<> delay = timers.Delay(0ms);
    co_await delay;
    ++steps;
  }
}

TEST(Timers, AWaitBegunWhileResumingIsLeftForTheNextPoll) {
  std::int64_t now = 0;
  engine::Timers timers([&] { return now; });
  int steps = 0;
  engine::Task<> chain = Chain(timers, steps);
  // Three zero waits take three polls, one step each.
  timers.Poll();
  EXPECT_EQ(steps, 1) << "a zero wait begun inside Poll must not run in that same Poll";
  timers.Poll();
  timers.Poll();
  EXPECT_EQ(steps, 3);
  EXPECT_TRUE(chain.IsDone());
}

TEST(Timers, WaitsLeftWhenTheTimersGoFailAsAbandoned) {
  std::int64_t now = 0;
  std::vector<int> woke;
  engine::Task<> sleeper;
  {
    engine::Timers timers([&] { return now; });
    sleeper = Sleeper(timers, 5000ms, 1, woke);
  }
  // Destroying the timers has already finished the task, so Get throws instead of waiting.
  ASSERT_TRUE(sleeper.IsDone());
  EXPECT_THROW(sleeper.Get(), engine::TaskAbandoned);
  EXPECT_TRUE(woke.empty());
}

}  // namespace
