#include <gtest/gtest.h>

#include <SDL_keycode.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/ui/Text.h"
#include "services/client/ads/BannerView.h"
#include "services/client/ads/FullScreenAds.h"
#include "tests/services/client/ads/AdTestSupport.h"

namespace services::client::ads {
namespace {

using adtest::AdGame;
using adtest::StandInNetwork;

// What a shown ad told its handlers.
struct Journal {
  int opened = 0;
  int closed = 0;
  int rewards = 0;
  std::optional<Reward> reward;
  std::optional<AdError> failed;
};

template <class Ad>
std::shared_ptr<Ad> LoadOne(AdGame& game, Journal& journal) {
  std::shared_ptr<Ad> loaded;
  std::optional<AdError> error;
  bool answered = false;
  Ad::Load(*game.app, "unit-1", AdRequest::Builder().Build(), [&](std::shared_ptr<Ad> ad, std::optional<AdError> e) {
    loaded = std::move(ad);
    error = std::move(e);
    answered = true;
  });
  if (!game.FramesUntil([&] { return answered; }) || !loaded) {
    ADD_FAILURE() << "no ad: " << (error ? error->message : "no answer");
    return nullptr;
  }
  loaded->OnAdFullScreenContentOpened = [&journal] { ++journal.opened; };
  loaded->OnAdFullScreenContentClosed = [&journal] { ++journal.closed; };
  loaded->OnAdFullScreenContentFailed = [&journal](const AdError& e) { journal.failed = e; };
  return loaded;
}

std::string TimerText(AdGame& game, const char* panel) {
  engine::GameObject* timer =
      engine::SceneManager::Of(*game.app).Persistent().Find(std::string("AdOverlay/FullScreen/") + panel + "/Timer");
  return timer != nullptr ? timer->GetComponent<engine::Text>()->text : std::string("(none)");
}

class Interstitial : public ::testing::Test {
 protected:
  void SetUp() override {
    game.Ads().SetRaiseAdEventsOnMainThread(true);
    ad = LoadOne<InterstitialAd>(game, journal);
    ASSERT_NE(ad, nullptr);
  }
  StandInNetwork network;
  AdGame game{network.Url()};
  Journal journal;
  std::shared_ptr<InterstitialAd> ad;
};

// Paused (time scale 0) the wait still runs: it counts in unscaled time.
TEST_F(Interstitial, CloseButtonComesAfterItsWaitAndClosesOnce) {
  EXPECT_TRUE(ad->CanShowAd());
  game.app->SetTimeScale(0.0f);
  ad->Show();
  game.Frames(1);
  EXPECT_EQ(journal.opened, 1);
  EXPECT_FALSE(ad->CanShowAd());
  EXPECT_EQ(game.Ads().OnScreen(), MobileAds::Showing::Interstitial);

  game.Frames(290);  // 4.85 s
  EXPECT_FALSE(game.Ads().CloseButtonPoint().has_value());
  EXPECT_EQ(TimerText(game, "InterstitialAd"), "Close in 1");
  EXPECT_GT(game.Ads().SecondsLeft(), 0.0);
  game.TapFromTop({1080.0f - 105.0f, 105.0f});  // where the button will be
  EXPECT_EQ(game.Ads().OnScreen(), MobileAds::Showing::Interstitial);

  game.Frames(20);
  std::optional<engine::Vector2> close = game.Ads().CloseButtonPoint();
  ASSERT_TRUE(close.has_value());
  EXPECT_NEAR(close->x, 1080.0f - 105.0f, 1.0f);
  EXPECT_NEAR(close->y, 105.0f, 1.0f);
  EXPECT_EQ(game.Ads().SecondsLeft(), 0.0);
  game.TapFromTop(*close);
  game.Frames(2);
  EXPECT_EQ(game.Ads().OnScreen(), MobileAds::Showing::None);
  EXPECT_FALSE(game.Ads().CloseButtonPoint().has_value());
  EXPECT_EQ(journal.closed, 1);
  EXPECT_EQ(game.gameClicks, 0);
  EXPECT_EQ(engine::SceneManager::Of(*game.app).Persistent().Find("AdOverlay/FullScreen/InterstitialAd"), nullptr);
}

TEST_F(Interstitial, TouchesWhileItShowsNeverReachTheGame) {
  ad->Show();
  game.Frames(1);
  game.TapFromTop({540.0f, 960.0f});
  game.TapFromTop({100.0f, 1800.0f});
  EXPECT_EQ(game.gameClicks, 0);
  game.Frames(310);
  game.TapFromTop(*game.Ads().CloseButtonPoint());
  game.Frames(1);
  game.TapFromTop({540.0f, 960.0f});
  EXPECT_EQ(game.gameClicks, 1);
}

TEST_F(Interstitial, BackKeyClosesItOnlyOnceTheCloseButtonShows) {
  ad->Show();
  game.Frames(60);
  game.PressKey(SDLK_ESCAPE);
  EXPECT_EQ(game.Ads().OnScreen(), MobileAds::Showing::Interstitial);
  game.Frames(300);
  game.PressKey(SDLK_ESCAPE);
  game.Frames(1);
  EXPECT_EQ(game.Ads().OnScreen(), MobileAds::Showing::None);
  EXPECT_EQ(journal.closed, 1);
}

TEST_F(Interstitial, ShowsOnceAndNeverOverAnotherFullScreenAd) {
  Journal second;
  std::shared_ptr<RewardedAd> other = LoadOne<RewardedAd>(game, second);
  ASSERT_NE(other, nullptr);
  ad->Show();
  other->Show([](Reward) {});
  game.Frames(1);
  ASSERT_TRUE(second.failed.has_value());
  EXPECT_EQ(second.failed->code, AdErrorCode::AlreadyShown);
  EXPECT_EQ(second.opened, 0);
  EXPECT_TRUE(other->CanShowAd());  // it may still show once the first is gone
  EXPECT_EQ(game.Ads().OnScreen(), MobileAds::Showing::Interstitial);

  game.Frames(310);
  game.TapFromTop(*game.Ads().CloseButtonPoint());
  game.Frames(1);
  ad->Show();
  game.Frames(1);
  ASSERT_TRUE(journal.failed.has_value());
  EXPECT_EQ(journal.failed->code, AdErrorCode::AlreadyShown);
  EXPECT_EQ(journal.opened, 1);
  EXPECT_EQ(game.Ads().OnScreen(), MobileAds::Showing::None);
}

// A strip made again while the ad shows (hidden and shown, a new creative) stays beneath it.
TEST_F(Interstitial, CoversTheBannerStripHoweverLateTheStripIsMade) {
  BannerView banner(*game.app, "top", AdSize::Banner(), AdPosition::Top);
  bool loaded = false;
  banner.OnBannerAdLoaded = [&] { loaded = true; };
  banner.LoadAd(AdRequest::Builder().Build());
  banner.Show();
  ASSERT_TRUE(game.FramesUntil([&] { return loaded; }));
  ad->Show();
  game.Frames(1);
  banner.Hide();
  game.Frames(1);
  banner.Show();
  game.Frames(1);
  ASSERT_TRUE(banner.IsShowing());
  const std::vector<engine::UIElement*> hits = engine::UIEventSystem::Of(*game.app).RaycastAll({540.0f, 1920.0f - 75.0f});
  ASSERT_FALSE(hits.empty());
  const engine::GameObject* top = &hits.front()->gameObject();
  while (top->ParentObject() != nullptr && top->ParentObject()->Name() != "FullScreen") top = top->ParentObject();
  EXPECT_EQ(top->Name(), "InterstitialAd");
}

TEST_F(Interstitial, StaysOnScreenThroughALoadOfTheGameScene) {
  engine::SceneManager& scenes = engine::SceneManager::Of(*game.app);
  scenes.SetBuildList({{"Game", [](engine::Scene& scene) {
                          scene.CreateObject("Field");
                          return true;
                        }}});
  ad->Show();
  game.Frames(10);
  ASSERT_TRUE(scenes.LoadScene(0));
  game.Frames(310);
  ASSERT_NE(scenes.Active().Find("Field"), nullptr);
  EXPECT_EQ(game.Ads().OnScreen(), MobileAds::Showing::Interstitial);
  std::optional<engine::Vector2> close = game.Ads().CloseButtonPoint();
  ASSERT_TRUE(close.has_value());
  game.TapFromTop(*close);
  game.Frames(1);
  EXPECT_EQ(journal.closed, 1);
}

TEST_F(Interstitial, ExpiresAnHourAfterItWasAskedFor) {
  game.app->SetTargetFrameRate(4);  // a quarter of a second a frame, to get through the hour
  game.Frames(4 * 3590);
  EXPECT_TRUE(ad->CanShowAd());
  game.Frames(4 * 20);
  EXPECT_FALSE(ad->CanShowAd());
  ad->Show();
  game.Frames(1);
  EXPECT_TRUE(journal.failed.has_value());
  EXPECT_EQ(game.Ads().OnScreen(), MobileAds::Showing::None);
}

TEST_F(Interstitial, TheGameMayEndWhileItShows) {
  ad->Show();
  game.Frames(5);
  game.app.reset();
  EXPECT_FALSE(ad->CanShowAd());
  ad->Show();  // nothing left to show it on, and nothing breaks
  ad.reset();
}

// Closed early a rewarded video pays nothing; watched to the end it pays once and waits for
// the player to close it.
TEST(RewardedAdTest, PaysOnlyWhenWatchedToTheEnd) {
  struct Case {
    const char* name;
    int framesBeforeClose;
    int rewards;
  };
  for (const Case& c : {Case{"closed at 10 of 15 s", 600, 0}, Case{"watched to the end", 960, 1}}) {
    SCOPED_TRACE(c.name);
    StandInNetwork network;
    AdGame game(network.Url());
    game.Ads().SetRaiseAdEventsOnMainThread(true);
    Journal journal;
    std::shared_ptr<RewardedAd> ad = LoadOne<RewardedAd>(game, journal);
    ASSERT_NE(ad, nullptr);
    ad->Show([&](Reward r) {
      ++journal.rewards;
      journal.reward = r;
    });
    game.Frames(1);
    EXPECT_EQ(game.Ads().OnScreen(), MobileAds::Showing::Rewarded);
    EXPECT_EQ(TimerText(game, "RewardedAd"), "Reward in 0:15");
    ASSERT_TRUE(game.Ads().CloseButtonPoint().has_value());  // from the start
    game.Frames(c.framesBeforeClose - 1);
    EXPECT_EQ(journal.rewards, c.rewards);
    const std::string timer = TimerText(game, "RewardedAd");
    if (c.rewards == 1) {
      EXPECT_EQ(timer, "Reward earned");
    } else {
      EXPECT_EQ(timer.rfind("Reward in 0:0", 0), 0u) << timer;
    }
    EXPECT_EQ(game.Ads().OnScreen(), MobileAds::Showing::Rewarded);
    EXPECT_EQ(journal.closed, 0);

    game.TapFromTop(*game.Ads().CloseButtonPoint());
    game.Frames(400);  // past where an unclosed video would have paid
    EXPECT_EQ(journal.rewards, c.rewards);
    EXPECT_EQ(journal.closed, 1);
    EXPECT_EQ(game.Ads().OnScreen(), MobileAds::Showing::None);
    EXPECT_FALSE(ad->CanShowAd());
    if (c.rewards == 1) {
      EXPECT_EQ(journal.reward->type, "coins");
      EXPECT_EQ(journal.reward->amount, 1.0);
    }
  }
}

TEST(RewardedAdTest, LoadFailsWithTheReason) {
  StandInNetwork network;
  network.SetFill(false);
  AdGame game(network.Url());
  std::optional<AdError> error;
  bool gotAd = false;
  std::atomic<bool> answered = false;
  RewardedAd::Load(*game.app, "unit-1", AdRequest::Builder().Build(),
                   [&](std::shared_ptr<RewardedAd> ad, std::optional<AdError> e) {
                     gotAd = ad != nullptr;
                     error = e;
                     answered = true;
                   });
  ASSERT_TRUE(game.FramesUntil([&] { return answered.load(); }));
  EXPECT_FALSE(gotAd);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->code, AdErrorCode::NoFill);
}

}  // namespace
}  // namespace services::client::ads
