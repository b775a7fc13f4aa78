#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "services/client/ads/AdOverlay.h"
#include "services/client/ads/BannerView.h"
#include "tests/services/client/ClientTestSupport.h"
#include "tests/services/client/ads/AdTestSupport.h"

namespace services::client::ads {
namespace {

using adtest::AdGame;
using adtest::StandInNetwork;

std::unique_ptr<BannerView> TopBanner(AdGame& game, std::string unit = "home-banner") {
  return std::make_unique<BannerView>(*game.app, std::move(unit), AdSize::Banner(), AdPosition::Top);
}

TEST(BannerView, LoadsShowsAStripOfItsHeightAndHidesIt) {
  StandInNetwork network;
  AdGame game(network.Url());
  game.Ads().SetRaiseAdEventsOnMainThread(true);
  auto banner = TopBanner(game, "home banner/top");
  int loaded = 0;
  std::optional<std::thread::id> loadedOn;
  banner->OnBannerAdLoaded = [&] {
    ++loaded;
    loadedOn = std::this_thread::get_id();
  };
  banner->LoadAd(AdRequest::Builder().Build());
  banner->Show();
  ASSERT_TRUE(game.FramesUntil([&] { return loaded > 0; }));
  EXPECT_EQ(loadedOn, std::this_thread::get_id());
  EXPECT_EQ(network.LastUnit(), "home banner/top");
  EXPECT_EQ(banner->CreativeId(), "banner-house");

  EXPECT_TRUE(banner->IsShowing());
  EXPECT_FLOAT_EQ(game.Ads().TopBannerPixels(), 150.0f);
  EXPECT_FLOAT_EQ(game.Ads().BottomBannerPixels(), 0.0f);
  game.Frames(1);
  engine::GameObject* strip = engine::SceneManager::Of(*game.app).Persistent().Find("AdOverlay/Strips/TopBanner");
  ASSERT_NE(strip, nullptr);
  const engine::ScreenRect bounds = strip->GetComponent<engine::RectTransform>()->ScreenBounds();
  EXPECT_NEAR(bounds.height, 150.0f, 0.5f);
  EXPECT_NEAR(bounds.y + bounds.height, 1920.0f, 0.5f);  // at the very top

  banner->Hide();
  EXPECT_FLOAT_EQ(game.Ads().TopBannerPixels(), 0.0f);
  game.Frames(2);
  EXPECT_EQ(engine::SceneManager::Of(*game.app).Persistent().Find("AdOverlay/Strips/TopBanner"), nullptr);
  EXPECT_EQ(loaded, 1);
}

TEST(BannerView, StripHeightFollowsTheScreenAndStaysLowOnWideWindows) {
  struct Case {
    int width, height;
    float pixels;
  };
  for (const Case& c : {Case{1080, 1920, 150.0f}, Case{720, 1280, 100.0f}, Case{1920, 1080, 84.375f}}) {
    EXPECT_FLOAT_EQ(AdOverlay::BannerPixelsFor(c.width, c.height), c.pixels) << c.width << "x" << c.height;
  }
}

TEST(BannerView, TapsOnTheStripStayOffTheGameAndTapsBelowItReachIt) {
  StandInNetwork network;
  AdGame game(network.Url());
  auto banner = TopBanner(game);
  std::atomic<bool> loaded = false;
  banner->OnBannerAdLoaded = [&] { loaded = true; };
  banner->LoadAd(AdRequest::Builder().Build());
  banner->Show();
  ASSERT_TRUE(game.FramesUntil([&] { return loaded.load(); }));
  game.Frames(1);
  game.TapFromTop({540.0f, 60.0f});
  EXPECT_EQ(game.gameClicks, 0);
  game.TapFromTop({540.0f, 400.0f});
  EXPECT_EQ(game.gameClicks, 1);
}

// Each way a load can fail, with the request the network saw (none when ads are off).
TEST(BannerView, FailedLoadsSayWhy) {
  struct Case {
    const char* name;
    bool fill;
    bool serverDown;
    bool off;
    AdErrorCode code;
    int requests;
  };
  const Case cases[] = {
      {"no fill", false, false, false, AdErrorCode::NoFill, 1},
      {"server down", true, true, false, AdErrorCode::NetworkError, 0},
      {"ads off", true, false, true, AdErrorCode::NetworkError, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StandInNetwork network;
    network.SetFill(c.fill);
    const std::string address = c.off          ? "off"
                                : c.serverDown ? "http://127.0.0.1:" + std::to_string(clienttest::ClosedPort())
                                               : network.Url();
    AdGame game(address);
    game.Ads().SetRaiseAdEventsOnMainThread(true);
    auto banner = TopBanner(game);
    std::optional<AdError> failure;
    bool loaded = false;
    banner->OnBannerAdLoaded = [&] { loaded = true; };
    banner->OnBannerAdLoadFailed = [&](const AdError& e) { failure = e; };
    banner->LoadAd(AdRequest::Builder().Build());
    banner->Show();
    ASSERT_TRUE(game.FramesUntil([&] { return failure.has_value(); }));
    EXPECT_EQ(failure->code, c.code) << failure->message;
    EXPECT_FALSE(failure->message.empty());
    if (c.code == AdErrorCode::NoFill) {
      EXPECT_EQ(failure->message, "no fill");
    }
    if (c.off) {
      EXPECT_EQ(failure->message, "ads are off");
    }
    EXPECT_FALSE(loaded);
    EXPECT_EQ(network.AdRequests(), c.requests);
    EXPECT_FLOAT_EQ(game.Ads().TopBannerPixels(), 0.0f);
  }
}

TEST(BannerView, OffFailsOnTheNextFrameNotInsideLoad) {
  AdGame game("off");
  auto banner = TopBanner(game);
  int failures = 0;
  banner->OnBannerAdLoadFailed = [&](const AdError&) { ++failures; };
  banner->LoadAd(AdRequest::Builder().Build());
  EXPECT_EQ(failures, 0);
  game.Frames(1);
  EXPECT_EQ(failures, 1);
}

// Off, the answer is handed over on the worker that heard it; on, on the main thread.
TEST(BannerView, RaisesItsEventsOnTheThreadAskedFor) {
  StandInNetwork network;
  for (bool onMain : {false, true}) {
    SCOPED_TRACE(onMain ? "main thread" : "worker");
    AdGame game(network.Url());
    game.Ads().SetRaiseAdEventsOnMainThread(onMain);
    auto banner = TopBanner(game);
    std::mutex mutex;
    std::optional<std::thread::id> raisedOn;
    banner->OnBannerAdLoaded = [&] {
      std::lock_guard lock(mutex);
      raisedOn = std::this_thread::get_id();
    };
    banner->LoadAd(AdRequest::Builder().Build());
    ASSERT_TRUE(game.FramesUntil([&] {
      std::lock_guard lock(mutex);
      return raisedOn.has_value();
    }));
    std::lock_guard lock(mutex);
    EXPECT_EQ(*raisedOn == std::this_thread::get_id(), onMain);
  }
}

TEST(BannerView, AViewGoneBeforeItsAnswerHearsNothing) {
  StandInNetwork network;
  clienttest::HeldRequests held(*network.services);
  held.Hold("GET", "/v1/ads/banner");
  AdGame game(network.Url());
  game.Ads().SetRaiseAdEventsOnMainThread(true);
  int events = 0;
  auto banner = TopBanner(game);
  banner->OnBannerAdLoaded = [&] { ++events; };
  banner->OnBannerAdLoadFailed = [&](const AdError&) { ++events; };
  banner->LoadAd(AdRequest::Builder().Build());
  banner->Show();
  ASSERT_TRUE(held.AwaitHeld(1));
  banner.reset();
  held.LetGo();
  ASSERT_TRUE(game.FramesUntil([&] { return network.AdRequests() == 1; }));
  game.Frames(30);
  EXPECT_EQ(events, 0);
  EXPECT_FLOAT_EQ(game.Ads().TopBannerPixels(), 0.0f);
}

TEST(BannerView, DestroyTakesTheStripOffForGood) {
  StandInNetwork network;
  AdGame game(network.Url());
  game.Ads().SetRaiseAdEventsOnMainThread(true);
  auto banner = TopBanner(game);
  int loaded = 0;
  banner->OnBannerAdLoaded = [&] { ++loaded; };
  banner->LoadAd(AdRequest::Builder().Build());
  banner->Show();
  ASSERT_TRUE(game.FramesUntil([&] { return loaded == 1; }));
  banner->Destroy();
  banner->Show();
  banner->LoadAd(AdRequest::Builder().Build());
  game.Frames(20);
  EXPECT_TRUE(banner->IsDestroyed());
  EXPECT_FALSE(banner->IsShowing());
  EXPECT_FLOAT_EQ(game.Ads().TopBannerPixels(), 0.0f);
  EXPECT_EQ(network.AdRequests(), 1);
}

}  // namespace
}  // namespace services::client::ads
