/*
 * Checks when ads may show and how the clock behind that decision counts, prints and parses time.
 * The fixture swaps the wall clock for a variable the tests move by hand and the scene's ad
 * adapters for counting fakes, so a call to AdsCenter runs through the real pacing and ends in a
 * counter. The later tests work on the countdown timer, the clock's text form and the ad unit ids
 * directly, without the fakes. Clock and adapter list are shared by the whole process, so a test
 * that replaces one puts it back at its end.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "engine/log/Log.h"
#include "game/ads/AdsCenter.h"
#include "game/ads/Media.h"
#include "game/ads/TimeCountDown.h"
#include "game/core/GameClock.h"
#include "game/core/IPlayerPrefs.h"
#include "../match/MatchTestSupport.h"

namespace {

using namespace std::chrono_literals;

// An ad of any format that is always ready and counts its shows.
class ReadyAd : public Ads {
 public:
  explicit ReadyAd(Type adType) : Ads("test", adType) {}
  void Initialize() override {}
  // Completion is called before Show returns, so a test can check a reward on the very next line.
  void Show(std::function<void()> complete, std::function<void()> /*fail*/) override {
    ++shown;
    if (complete) complete();
  }
  void Destroy() override {}
  void Hide() override {}
  void Request() override {}
  // Being ready at any time leaves the pacing window and the no-ads switch as the only reasons for
  // an ad not to show.
  bool IsLoaded() override { return true; }
  int shown = 0;
};

// The game scene on a wall clock the test sets.
class AdPacing : public ::testing::Test {
 protected:
  void SetUp() override {
    GameClock::Set([this] { return now; });
    // The scene's facade took the clock of its launch; start its window again on this one.
    ASSERT_NE(AdsCenter::Instance(), nullptr);
    AdsCenter::Instance()->interTime->Clear();
    // The scene's own adapters stand aside: these answer at once.
    Media::adss().clear();
    Media::adss().push_back(inter);
    Media::adss().push_back(banner);
    Media::adss().push_back(rewarded);
  }
  void TearDown() override {
    // The clock function reads a member of this fixture, so it has to go before the fixture does.
    GameClock::Set({});
    Media::adss().clear();
  }
  // A negative step is allowed and sets the clock back.
  void Pass(GameClock::Ticks by) { now += by; }

  // Declared first, so the app is built before the fakes and destroyed after them, and AdsCenter
  // exists by the time SetUp asks for it.
  gametest::MatchApp m;
  GameClock::TimePoint now = std::chrono::time_point_cast<GameClock::Ticks>(std::chrono::sys_days{std::chrono::year{2026} / 5 / 1} + 10h);
  std::shared_ptr<ReadyAd> inter = std::make_shared<ReadyAd>(Ads::Type::Interstitial);
  std::shared_ptr<ReadyAd> banner = std::make_shared<ReadyAd>(Ads::Type::Banner);
  std::shared_ptr<ReadyAd> rewarded = std::make_shared<ReadyAd>(Ads::Type::Rewarded);
};

TEST_F(AdPacing, InterstitialsStandAtLeastTheWindowApart) {
  struct Case {
    GameClock::Ticks gap;
    int shows;
  };
  // The window is 45 s and its end counts as open: a second call after 44 s is refused, leaving 1
  // show, while one after exactly 45 s gives 2.
  for (const Case& c : {Case{44s, 1}, Case{45s, 2}, Case{45s + 500ms, 2}, Case{10min, 2}}) {
    AdsCenter::Instance()->interTime->Clear();
    inter->shown = 0;
    AdsCenter::ShowInter("oneplayer_lose");
    Pass(c.gap);
    AdsCenter::ShowInter("oneplayer_lose");
    EXPECT_EQ(inter->shown, c.shows) << std::chrono::duration_cast<std::chrono::milliseconds>(c.gap).count() << " ms";
    Pass(1h);
  }
}

TEST_F(AdPacing, TheFirstInterstitialOfALaunchShowsWhateverTheLastRunDid) {
  AdsCenter::ShowInter("oneplayer_win");
  ASSERT_EQ(inter->shown, 1);
  Pass(3s);
  // A new launch clears the window the old one left closed.
  AdsCenter::Instance()->Start();
  AdsCenter::ShowInter("oneplayer_win");
  EXPECT_EQ(inter->shown, 2);
}

TEST_F(AdPacing, AClockSetBackKeepsTheWindowShutUntilItPassesTheStartAgain) {
  AdsCenter::ShowInter("challenge_lose");
  ASSERT_EQ(inter->shown, 1);
  // The elapsed time is now about -7200 s, which is less than 45, so the window stays shut instead
  // of opening on a large difference.
  Pass(-2h);
  AdsCenter::ShowInter("challenge_lose");
  EXPECT_EQ(inter->shown, 1);
  EXPECT_LT(AdsCenter::Instance()->interTime->TimeOffset(), 0.0);
  // Adding 2 h returns to the moment of the first show, and the 45 s on top reach the end of the
  // window.
  Pass(2h + 45s);
  AdsCenter::ShowInter("challenge_lose");
  EXPECT_EQ(inter->shown, 2);
}

TEST_F(AdPacing, TheNoAdsSwitchStopsBannersAndInterstitialsButNotRewardedVideos) {
  Media::SetNoads(true);
  EXPECT_FALSE(Media::BannerLoaded());
  EXPECT_FALSE(Media::InterstitialLoaded());
  EXPECT_TRUE(Media::RewardedLoaded());
  AdsCenter::ShowBanner("top");
  AdsCenter::ShowInter("twoplayer_finish");
  int paid = 0;
  // The reward callback has to run even with ads off, since the player asked for this video.
  AdsCenter::ShowReward("ads_bonus", [&paid] { ++paid; });
  EXPECT_EQ(banner->shown, 0);
  EXPECT_EQ(inter->shown, 0);
  EXPECT_EQ(rewarded->shown, 1);
  EXPECT_EQ(paid, 1);
  // Any other stored value means ads on.
  IPlayerPrefs::SetInt(Media::NO_ADS, 2);
  EXPECT_FALSE(Media::NoAds());
  AdsCenter::ShowBanner("top");
  EXPECT_EQ(banner->shown, 1);
}

TEST_F(AdPacing, ANativeAdNeverShowsOrCallsBack) {
  auto native = std::make_shared<ReadyAd>(Ads::Type::Native);
  Media::adss().push_back(native);
  bool called = false;
  // Both callbacks set the same flag, so a call to either one fails the test, even though the
  // adapter is ready.
  AdsCenter::ShowNative("menu", [&called] { called = true; }, [&called] { called = true; });
  EXPECT_EQ(native->shown, 0);
  EXPECT_FALSE(called);
}

TEST(TimeCountDownTest, CountsDownInWholeSecondsAndShowsMinutesOrHours) {
  // The timers keep their start in the preferences, so they need an app although no scene is
  // loaded.
  gametest::GameApp g;
  GameClock::TimePoint now = std::chrono::time_point_cast<GameClock::Ticks>(std::chrono::sys_days{std::chrono::year{2026} / 1 / 2});
  GameClock::Set([&now] { return now; });
  struct Case {
    int32_t limit;
    GameClock::Ticks after;
    bool done;
    int64_t countdown;
    const char* shown;
  };
  // A started second still counts: after 10.7 s of 45, 34.3 s remain and show as 35. Past the end
  // the countdown stops at 0 instead of going negative. With 7200 - 3309 = 3891 s left the text is
  // 1 h, 4 min and 51 s.
  const Case cases[] = {
      {45, 50s + 700ms, true, 0, "0:00"},
      {45, 10s + 700ms, false, 35, "0:35"},
      {45, 0s, false, 45, "0:45"},
      {7200, 3309s, false, 3891, "01:04:51"},
      {86400, 1s, false, 86399, "23:59:59"},
  };
  for (const Case& c : cases) {
    // Limit and tick count make a separate key for each case, because a timer on a key already
    // stored would keep the old start.
    TimeCountDown timer("CASE" + std::to_string(c.limit) + std::to_string(c.after.count()), c.limit);
    now += c.after;
    EXPECT_EQ(timer.Done(), c.done) << c.shown;
    EXPECT_EQ(timer.Countdown().count(), c.countdown) << c.shown;
    EXPECT_EQ(timer.TimeShow(), c.shown);
    // Back to the common moment, so the next timer starts from the same time.
    now -= c.after;
  }
  GameClock::Set({});
}

TEST(TimeCountDownTest, KeepsAStoredStartAndStartsFinishedOnlyWhenAsked) {
  gametest::GameApp g;
  GameClock::TimePoint now = std::chrono::time_point_cast<GameClock::Ticks>(std::chrono::sys_days{std::chrono::year{2026} / 3 / 9});
  GameClock::Set([&now] { return now; });
  TimeCountDown plain("PLAIN", 60);
  EXPECT_EQ(plain.TimeKey(), "FIRST_DAY_CDPLAIN");
  EXPECT_TRUE(plain.HasKey());
  EXPECT_FALSE(plain.Done());
  // The third argument places the start a full limit in the past, which makes the timer done at
  // once.
  TimeCountDown finished("FINISHED", 60, true);
  EXPECT_TRUE(finished.Done());
  now += std::chrono::minutes(5);
  // A second timer on a stored key keeps the stored start.
  TimeCountDown again("PLAIN", 60);
  EXPECT_NEAR(again.TimeOffset(), 300.0, 1e-6);
  again.Reset();
  EXPECT_NEAR(again.TimeOffset(), 0.0, 1e-6);
  again.Clear();
  EXPECT_NEAR(again.TimeOffset(), 0.0, 1e-6);
  // Clear returns to the state the timer was built with: 60 s already elapsed for this one, none
  // for the plain one above.
  finished.Clear();
  EXPECT_NEAR(finished.TimeOffset(), 60.0, 1e-6);
  // A damaged value counts from now rather than stopping the game.
  IPlayerPrefs::SetString(again.TimeKey(), "yesterday");
  EXPECT_NEAR(again.TimeOffset(), 0.0, 1e-6);
  GameClock::Set({});
}

TEST(GameClockTest, TheRoundTripTextKeepsEveryTickAndItsOffset) {
  using namespace std::chrono;
  GameClock::TimePoint moment = time_point_cast<GameClock::Ticks>(sys_days{year{2024} / 5 / 1} + 8h + 20min + 30s) +
                                GameClock::Ticks(1234567);
  // The text has 33 characters: 19 for date and time, 8 for the point and seven digits, 6 for the
  // offset. Seven digits hold one tick of 100 ns, so nothing is rounded away.
  std::string text = GameClock::FormatRoundTrip(moment);
  ASSERT_EQ(text.size(), 33u) << text;
  EXPECT_EQ(text.substr(19, 8), ".1234567");
  EXPECT_EQ(GameClock::ParseRoundTrip(text), moment);
  // 10:20:30 at +02:00 and 08:20:30 at Z are the same instant, so the offset must be subtracted
  // when parsing.
  EXPECT_EQ(GameClock::ParseRoundTrip("2024-05-01T10:20:30.1234567+02:00"), moment);
  EXPECT_EQ(GameClock::ParseRoundTrip("2024-05-01T08:20:30.1234567Z"), moment);
  // In order: empty, no fraction, month 13, 30 February, a space for the T, a letter in the
  // fraction, and a one-digit offset hour. The parser answers with an empty optional and does not
  // guess.
  for (const char* bad : {"", "2024-05-01T10:20:30+02:00", "2024-13-01T10:20:30.1234567+02:00",
                          "2024-02-30T10:20:30.1234567+02:00", "2024-05-01 10:20:30.1234567+02:00",
                          "2024-05-01T10:20:30.12345x7+02:00", "2024-05-01T10:20:30.1234567+2:00"}) {
    EXPECT_FALSE(GameClock::ParseRoundTrip(bad).has_value()) << bad;
  }
}

TEST(MediaIds, EachPlatformTakesItsOwnIdentifiers) {
  gametest::GameApp g;
  Media::SetRunningPlatform(Media::Platform::IPhone);
  EXPECT_EQ(Media::BannerAdUnitId(), Media::BannerIOSAdUnitId());
  EXPECT_EQ(Media::AppId(), Media::IOSAppId());
  Media::SetRunningPlatform(Media::Platform::Android);
  EXPECT_EQ(Media::RewardedAdUnitId(), Media::RewardedAndroidAdUnitId());
  EXPECT_EQ(Media::NativeAdUnitId(), Media::NativeAndroidAdUnitId());
  // On desktop the interstitial id is the Android one.
  Media::SetRunningPlatform(Media::Platform::Desktop);
  EXPECT_EQ(Media::InterstitialAdUnitId(), Media::InterstitialAndroidAdUnitId());
  EXPECT_FALSE(Media::InterstitialAdUnitId().empty());
  // If both platforms shared an id, the comparison with the Android one would prove nothing.
  EXPECT_NE(Media::InterstitialAdUnitId(), Media::InterstitialIOSAdUnitId());
}

}  // namespace
