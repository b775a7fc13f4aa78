// The calendar as a player meets it: the DAILY entry on the menu, its badge, the window with
// today's day marked and the time left, a claim whose coins fly into the purse, and coins of a
// won match flying in star by star.
#include <gtest/gtest.h>

#include <chrono>

#include "../match/MatchTestSupport.h"
#include "game/core/GameClock.h"
#include "game/core/GameResource.h"
#include "game/hud/CoinUI.h"
#include "game/hud/WinUI.h"
#include "game/rewards/CoinDailyReward.h"
#include "game/rewards/Collector.h"
#include "game/rewards/DailyRewardItem.h"
#include "game/rewards/DailyRewardPopup.h"
#include "game/rewards/DailyRewards.h"
#include "support/UiTestSupport.h"

namespace {

using namespace std::chrono_literals;
using Ticks = GameClock::Ticks;

class DailyScreen : public ::testing::Test {
 protected:
  // Runs after m is built, so the scene has already loaded by another clock. A test of the
  // calendar has to set the first day again from now.
  void SetUp() override { GameClock::Set([this] { return now; }); }
  // The clock set in SetUp captures this, so it is taken away before the fixture is destroyed.
  void TearDown() override { GameClock::Set({}); }

  engine::GameObject* At(const std::string& path) { return gametest::Find(m, "Canvas/" + path); }
  bool TapAt(const std::string& path) { return gametest::Tap(m, At(path)); }
  // The day rows in the order of the list. The result is empty while the window is not open, and
  // children without a DailyRewardItem are skipped.
  std::vector<DailyRewardItem*> Days() {
    std::vector<DailyRewardItem*> days;
    if (engine::GameObject* list = At("DailyRewardPopup/Panel/List/Content")) {
      for (std::size_t i = 0; i < list->transform().ChildCount(); ++i) {
        if (auto* day = list->transform().Child(i).gameObject().GetComponent<DailyRewardItem>()) days.push_back(day);
      }
    }
    return days;
  }
  std::string Shown(engine::GameObject* counter) { return gametest::TextOf(&counter->transform().Find("Value")->gameObject()); }

  GameClock::TimePoint now = std::chrono::time_point_cast<Ticks>(std::chrono::sys_days{std::chrono::year{2026} / 5 / 1} + 20h);
  gametest::MatchApp m;
};

TEST_F(DailyScreen, TodaysDayIsClaimedOnceFromTheMenuAndItsCoinsFlyIntoThePurse) {
  DailyRewards* calendar = DailyRewards::Instance();
  ASSERT_NE(calendar, nullptr);
  calendar->SetFirstDay(now);  // this test's clock, not the one the scene loaded with
  m.Frames(2);
  ASSERT_TRUE(At("MenuPopup/Daily/Badge")->ActiveSelf()) << "a day waits";

  ASSERT_TRUE(TapAt("MenuPopup/Daily"));
  std::vector<DailyRewardItem*> days = Days();
  ASSERT_EQ(days.size(), 7u);
  EXPECT_EQ(days[0]->image->color, (engine::Color{1, 0, 0, 1})) << "today is marked";
  EXPECT_EQ(days[1]->image->color, (engine::Color{1, 1, 1, 1}));
  EXPECT_EQ(gametest::TextOf(&days[0]->dayText->gameObject()), "TODAY");
  EXPECT_EQ(gametest::TextOf(&days[1]->dayText->gameObject()), "TOMORROW");
  EXPECT_EQ(gametest::TextOf(At("DailyRewardPopup/Panel/Countdown")), "1.00:00:00");
  // 24 h less 90 s is 23:58:30. The day part, shown as "1." at a full day, drops out below 24 h.
  now += 90s;
  m.Frames(1);
  EXPECT_EQ(gametest::TextOf(At("DailyRewardPopup/Panel/Countdown")), "23:58:30") << "it counts down";

  const int32_t before = Settings::Coin();
  const int32_t pay = dynamic_cast<CoinDailyReward*>(calendar->dailyRewards[0].get())->coin;
  engine::GameObject* purse = At("DailyRewardPopup/Panel/Coins");
  ASSERT_TRUE(gametest::Tap(m, &days[0]->gameObject(), 1));
  // The balance is paid at once while the counter still shows the old one, since the counter
  // follows the landing coins and not the store.
  EXPECT_EQ(Settings::Coin(), before + pay) << "paid at the claim";
  EXPECT_EQ(Shown(purse), std::to_string(before)) << "counted as they land";
  EXPECT_FALSE(Collector::Instance()->itemCollects.empty()) << "coins in flight";
  std::string last = Shown(purse);
  bool rose = false;
  for (int i = 0; i < 300 && !Collector::Instance()->itemCollects.empty(); ++i) {
    m.Frames(1);
    // last keeps the value from before the flight, so rose needs a reading that is neither the old
    // balance nor the final one. A counter that jumped straight to the end would fail.
    rose = rose || (Shown(purse) != last && Shown(purse) != std::to_string(before + pay));
    EXPECT_LE(std::stoi(Shown(purse)), before + pay);
  }
  EXPECT_TRUE(rose) << "the purse counts up between the first coin and the last";
  EXPECT_EQ(Shown(purse), std::to_string(before + pay));

  // Claimed: a second tap pays nothing, the mark and the badge go.
  EXPECT_FALSE(days[0]->state->ActiveSelf());
  EXPECT_EQ(gametest::TextOf(&days[0]->dayText->gameObject()), "CLAIMED");
  gametest::Tap(m, &days[0]->gameObject());
  EXPECT_EQ(Settings::Coin(), before + pay);
  EXPECT_EQ(days[0]->image->color, (engine::Color{1, 1, 1, 1}));
  EXPECT_FALSE(At("MenuPopup/Daily/Badge")->ActiveSelf());

  // 47 hours on, with the window still open: day 1 is today's, day 0 done.
  now += 47h - 90s;
  // The 90 s passed earlier and the 47 h - 90 s just added make 47 h since the first day, which is
  // day 1.
  m.Frames(2);
  EXPECT_EQ(days[1]->image->color, (engine::Color{1, 0, 0, 1}));
  EXPECT_EQ(gametest::TextOf(&days[1]->dayText->gameObject()), "TODAY");
  EXPECT_TRUE(At("MenuPopup/Daily/Badge")->ActiveSelf());
}

TEST_F(DailyScreen, AWinsCoinsFlyInStarByStar) {
  m.Start(Settings::GameMode::OnePlayer);
  // Player one is one goal short of winning, so the first goal from the puck sent up the table
  // ends the match.
  m.mode().p1Score = GameResource::Instance()->winScore - 1;
  m.mode().p2Score = 0;
  m.PlacePuck({0, 7.6f}, {0, 20.0f});
  for (int i = 0; i < 120 && GameManager::gameState == GameState::Playing; ++i) m.Frames(1);
  WinUI* win = nullptr;
  // The win window may come up some frames after the match ends, so it is waited for, with a bound
  // so that a missing window fails the test instead of hanging it.
  for (int i = 0; i < 120 && win == nullptr; ++i) {
    m.Frames(1);
    win = dynamic_cast<WinUI*>(StackUI::Instance()->Current());
  }
  ASSERT_NE(win, nullptr);
  // The store already holds the prize when the window is up; the counter starts 3 below it and
  // catches up as the stars' coins land.
  const int32_t paid = Settings::Coin();
  engine::GameObject* purse = &win->coins->gameObject();
  EXPECT_EQ(Shown(purse), std::to_string(paid - 3)) << "three stars' coins still to come";
  for (int i = 0; i < 600 && Shown(purse) != std::to_string(paid); ++i) m.Frames(1);
  EXPECT_EQ(Shown(purse), std::to_string(paid));
}

}  // namespace
