/*
 * Tests the daily reward calendar against a clock the test sets. Launch() starts a new game on the
 * same profile folder and returns the calendar it loads, so the state carried from one launch to
 * the next comes from the profile: the first day and a claim key per day. Moving now then changes
 * the day offset, the active day and the time left. The tests go through a fresh profile,
 * claiming, a moving clock, the start of a new week, and a stored start that cannot be read.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/log/Log.h"
#include "engine/store/PrefsStore.h"
#include "game/core/EventDispatcher.h"
#include "game/core/GameClock.h"
#include "game/core/IPlayerPrefs.h"
#include "game/core/Settings.h"
#include "game/rewards/CoinDailyReward.h"
#include "game/rewards/DailyRewards.h"
#include "support/GameTestSupport.h"
#include "support/ScratchFolder.h"

namespace {

using namespace std::chrono_literals;
using Ticks = GameClock::Ticks;

// Launches of the game on one profile, on a wall clock the test sets.
class DailyCalendar : public ::testing::Test {
 protected:
  // A new running game on the same profile: the calendar is loaded afresh.
  DailyRewards& Launch() {
    // The old game goes first. make_unique alone would build the new one while the old still ran,
    // as the assignment frees it only afterwards.
    game.reset();
    game = std::make_unique<gametest::GameApp>();
    gametest::OpenProfile(*game->app, folder);
    // The clock reads now through this, so a later change of now moves time for the running game
    // too. It must be set before Instance(), which stores the first day on a fresh profile.
    GameClock::Set([this] { return now; });
    DailyRewards* rewards = DailyRewards::Instance();
    if (rewards == nullptr) throw std::runtime_error("no DailyRewards asset");
    return *rewards;
  }
  // The day whose reward is active, if any.
  static std::optional<int32_t> ActiveDay(const DailyRewards& calendar) {
    std::optional<int32_t> active;
    for (const auto& day : calendar.dailyRewards) {
      if (day->Active()) {
        EXPECT_FALSE(active) << "two days active at once";
        active = day->Index;
      }
    }
    return active;
  }

  enginetest::ScratchFolder profile{"airhockey-daily"};
  std::filesystem::path folder = profile.path();
  std::unique_ptr<gametest::GameApp> game;
  GameClock::TimePoint start =
      std::chrono::time_point_cast<Ticks>(std::chrono::sys_days{std::chrono::year{2026} / 5 / 1} + 10h + 15min);
  GameClock::TimePoint now = start;
};

TEST_F(DailyCalendar, TheAuthoredWeekPaysMoreEachDay) {
  DailyRewards& calendar = Launch();
  ASSERT_EQ(calendar.RewardCount(), 7);
  int32_t previous = 0;
  for (int32_t i = 0; i < calendar.RewardCount(); ++i) {
    auto* day = dynamic_cast<CoinDailyReward*>(calendar.dailyRewards[static_cast<std::size_t>(i)].get());
    ASSERT_NE(day, nullptr) << i;
    EXPECT_GT(day->coin, previous) << i;
    previous = day->coin;
    EXPECT_EQ(day->Index, i);
    EXPECT_EQ(day->dailyRewards, &calendar);
    EXPECT_EQ(day->Key(), "DAILY_REWARD" + std::to_string(i));
    EXPECT_EQ(day->Description(), "Day " + std::to_string(i + 1) + ": " + std::to_string(day->coin) + " coins");
    EXPECT_FALSE(day->id.empty());
  }
}

TEST_F(DailyCalendar, AFreshProfileOpensOnDayZeroWithADayToGo) {
  DailyRewards& calendar = Launch();
  EXPECT_EQ(IPlayerPrefs::GetString(DailyRewards::FIRST_DAY), GameClock::FormatRoundTrip(start));
  EXPECT_EQ(calendar.DayOffset(), 0);
  EXPECT_EQ(ActiveDay(calendar), 0);
  EXPECT_EQ(calendar.TimeOffset(), Ticks(24h));
  // 24 h less 1 h 30 min leaves 22 h 30 min; another 22 h leaves 30 min.
  now += 90min;
  EXPECT_EQ(calendar.TimeOffset(), Ticks(22h + 30min));
  now += 22h;
  EXPECT_EQ(calendar.TimeOffset(), Ticks(30min));
}

// Pays attention to what the profile's file holds at the moment the coins arrive.
struct PayWatch {
  void OnCoinChanged() {
    engine::PrefsStore file;  // a second reader of the profile, as another tool would be
    file.Open(folder);
    // -1 stands for no claim on disk, so a payout made before the save would be noted as -1
    // instead of 1.
    claimOnDisk.push_back(file.GetInt(key, -1));
  }
  std::filesystem::path folder;
  std::string key;
  std::vector<int32_t> claimOnDisk;
};

TEST_F(DailyCalendar, AClaimIsSavedBeforeItPaysAndPaysOnce) {
  DailyRewards& calendar = Launch();
  DailyReward& day0 = *calendar.dailyRewards[0];
  int32_t coins = Settings::Coin();
  PayWatch watch{folder, day0.Key(), {}};
  EventDispatcher::Instance().AddListener(EventKey::OnCoinChanged, &watch, &PayWatch::OnCoinChanged);
  engine::LogCapture log;

  day0.Get();
  EXPECT_EQ(Settings::Coin(), coins + 10);
  EXPECT_EQ(watch.claimOnDisk, std::vector<int32_t>{1}) << "the claim was on disk when the coins came";
  EXPECT_EQ(log.Count(engine::LogLevel::Info, "Got ok"), 1);
  EXPECT_TRUE(day0.GotReward());
  EXPECT_FALSE(day0.Active());

  day0.Get();
  EXPECT_EQ(Settings::Coin(), coins + 10);
  EXPECT_EQ(watch.claimOnDisk.size(), 1u);
  EXPECT_EQ(log.Count(engine::LogLevel::Info, "Got ok"), 1);
  // watch is a local registered by address, so it is taken off before it goes out of scope.
  EventDispatcher::Instance().RemoveListener(EventKey::OnCoinChanged, &watch, &PayWatch::OnCoinChanged);

  // A day not yet reached pays nothing either.
  calendar.dailyRewards[1]->Get();
  EXPECT_EQ(Settings::Coin(), coins + 10);
  EXPECT_FALSE(calendar.dailyRewards[1]->GotReward());
}

TEST_F(DailyCalendar, TheDayFollowsTheClock) {
  struct Case {
    Ticks since;
    int32_t day;
    std::optional<int32_t> active;
  };
  // The day is the elapsed time divided by 24 h and cut towards zero: 143 h gives 5, -23 h gives 0
  // and -60 h gives -2, where rounding down would give -1 and -3 for the last two. A negative day
  // has no active reward.
  const Case cases[] = {
      {Ticks(23h + 59min), 0, 0},  {Ticks(24h), 1, 1},   {Ticks(47h), 1, 1},      {Ticks(48h), 2, 2},
      {Ticks(143h), 5, 5},         {Ticks(-23h), 0, 0},  {Ticks(-24h), -1, {}},   {Ticks(-60h), -2, {}},
  };
  DailyRewards& calendar = Launch();
  for (const Case& c : cases) {
    now = start + c.since;
    std::string at = std::to_string(std::chrono::duration_cast<std::chrono::minutes>(c.since).count()) + " min";
    EXPECT_EQ(calendar.DayOffset(), c.day) << at;
    EXPECT_EQ(ActiveDay(calendar), c.active) << at;
  }
}

TEST_F(DailyCalendar, ALaunchOnTheLastDayOrLaterStartsANewWeek) {
  struct Case {
    Ticks since;
    bool newWeek;
  };
  // Day 6 is the last of the seven, reached at 6 x 24 = 144 h. A launch at 143 h is still on day 5
  // and keeps the claim.
  for (const Case& c : {Case{Ticks(143h), false}, Case{Ticks(144h), true}, Case{Ticks(400h), true}}) {
    auto hours = std::chrono::duration_cast<std::chrono::hours>(c.since).count();
    SCOPED_TRACE(hours);
    // A profile of its own for each case.
    folder = profile.path() / std::to_string(hours);
    now = start;
    Launch().dailyRewards[0]->Get();
    ASSERT_TRUE(IPlayerPrefs::HasKey("DAILY_REWARD0"));

    now = start + c.since;
    DailyRewards& calendar = Launch();
    EXPECT_EQ(IPlayerPrefs::HasKey("DAILY_REWARD0"), !c.newWeek);
    // The launch that ends the week removes the stored start as well and does not leave a new one
    // on disk.
    EXPECT_EQ(IPlayerPrefs::HasKey(DailyRewards::FIRST_DAY), !c.newWeek);
    if (!c.newWeek) continue;
    for (const auto& day : calendar.dailyRewards) EXPECT_FALSE(IPlayerPrefs::HasKey(day->Key())) << day->Key();
    // The new week counts from this launch: day 0 pays again.
    EXPECT_EQ(calendar.DayOffset(), 0);
    EXPECT_EQ(ActiveDay(calendar), 0);
    int32_t coins = Settings::Coin();
    calendar.dailyRewards[0]->Get();
    EXPECT_EQ(Settings::Coin(), coins + 10);

    // The next launch stores the new start, and the claim stands.
    now += 1h;
    DailyRewards& next = Launch();
    // The week's start on disk is the time of this second launch, an hour after the one that
    // cleared the old week.
    EXPECT_EQ(IPlayerPrefs::GetString(DailyRewards::FIRST_DAY), GameClock::FormatRoundTrip(now));
    EXPECT_EQ(next.DayOffset(), 0);
    EXPECT_EQ(ActiveDay(next), std::nullopt);
  }
}

TEST_F(DailyCalendar, AnEveningFirstLaunchTurnsTheDayAtTheSameHour) {
  start = std::chrono::time_point_cast<Ticks>(std::chrono::sys_days{std::chrono::year{2026} / 12 / 31} + 20h);
  now = start;
  Launch();
  // One tick, the smallest step of this clock type, short of the full day is still day 0. The day
  // turns 24 h after the first launch, at 20:00 here, and not at midnight.
  now = start + Ticks(24h) - Ticks(1);
  EXPECT_EQ(Launch().DayOffset(), 0);
  now = start + Ticks(24h);
  DailyRewards& calendar = Launch();
  EXPECT_EQ(calendar.DayOffset(), 1);
  EXPECT_EQ(ActiveDay(calendar), 1);
  EXPECT_EQ(calendar.TimeOffset(), Ticks(24h));
}

TEST_F(DailyCalendar, AStartThatIsNoDateCountsFromNow) {
  DailyRewards& calendar = Launch();
  IPlayerPrefs::SetString(DailyRewards::FIRST_DAY, "last tuesday");
  // With the original start, 50 h would give day 2, so day 0 below shows that the present took the
  // place of the unreadable start.
  now += 50h;
  engine::LogCapture log;
  EXPECT_EQ(calendar.FirstDay(), now);
  EXPECT_EQ(calendar.DayOffset(), 0);
  // At least one, as FirstDay() and DayOffset() may each read the bad text and warn.
  EXPECT_GE(log.Count(engine::LogLevel::Warning, "FIRST_DAY"), 1);
}

}  // namespace
