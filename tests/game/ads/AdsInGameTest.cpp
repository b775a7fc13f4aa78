// The game's ads, consent and analytics against a real services server on loopback: the house
// ads it serves, the consent answer of its region, and the analytics it stores.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "../match/MatchTestSupport.h"
#include "engine/assets/Resources.h"
#include "engine/assets/SceneLoader.h"
#include "engine/platform/Platform.h"
#include "engine/render/Camera.h"
#include "game/ads/Admob.h"
#include "game/ads/AdsCenter.h"
#include "game/ads/InterstitialAdmob.h"
#include "game/ads/Media.h"
#include "game/ads/PrivacyStatement.h"
#include "game/ads/ServicesAnalytics.h"
#include "game/core/GameClock.h"
#include "game/core/GameResource.h"
#include "game/core/IPlayerPrefs.h"
#include "game/hud/LoseUI.h"
#include "game/hud/WinUI.h"
#include "game/match/CameraController.h"
#include "services/client/AnalyticsClient.h"
#include "services/client/OnlineServices.h"
#include "services/client/ads/Consent.h"
#include "services/client/ads/MobileAds.h"
#include "services/server/ServicesServer.h"
#include "services/server/ads/AnalyticsIntake.h"
#include "support/ScratchFolder.h"
#include "support/UiTestSupport.h"

namespace {

namespace fs = std::filesystem;
namespace ads = services::client::ads;
using Showing = ads::MobileAds::Showing;

// A services server inside the test process. A test declares it before its AdGame, so it outlives
// the game that talks to it. A failed start throws from the constructor, which ends the test
// instead of letting it run against nothing.
struct Network {
  explicit Network(std::function<void(services::server::ServerOptions&)> adjust = {}) {
    services::server::ServerOptions options;
    // Port 0 lets the system pick a free one, so runs side by side do not collide; the games read
    // the result from BaseUrl.
    options.port = 0;
    options.threads = 8;
    if (auto root = engine::Resources::FindAssetsRoot()) options.adsFolder = *root / "ads";
    // The adjustment comes after the defaults and before the server is built, so it can override
    // any of them.
    if (adjust) adjust(options);
    server = std::make_unique<services::server::ServicesServer>(options);
    std::string error;
    if (!server->Start(error)) throw std::runtime_error(error);
  }
  ~Network() { server->Stop(); }
  std::unique_ptr<services::server::ServicesServer> server;
};

// The game scene with its ads, sign-in and analytics pointed at the test's server.
struct AdGame : gametest::GameApp {
  // Everything the scene may look at on its first frames has to be in place before LoadSceneNow:
  // the opened profile, the no-ads switch, both server addresses and the analytics backend. An
  // address set later would miss the requests the launch sends.
  AdGame(Network& network, const fs::path* profile = nullptr, bool privacyAccepted = true, bool noAds = false)
      : GameApp(1, privacyAccepted) {
    if (profile != nullptr) {
      if (privacyAccepted) {
        gametest::OpenProfile(*app, *profile);
      } else {
        // Without prior acceptance the profile is opened as it stands, so what the file holds
        // decides whether the privacy statement shows.
        app->OpenPrefs(*profile);
      }
    }
    if (noAds) app->Prefs().SetInt(Media::NO_ADS, 1);
    ads::MobileAds::Of(*app).SetNetworkAddress(network.server->BaseUrl());
    services::client::OnlineServices::Of(*app).SetServicesAddress(network.server->BaseUrl());
    Analytics::SetBackend(std::make_shared<ServicesAnalytics>(*app));
    engine::LoadBuildList(engine::SceneManager::Of(*app), engine::Resources::Of(*app), engine::ComponentRegistry::Of(*app));
    engine::SceneManager::Of(*app).LoadSceneNow(0);
    Frames(1);
  }
  // The analytics backend was built on this app but is held in static state, so it is dropped
  // here, while the app still exists.
  ~AdGame() {
    app->MakeCurrent();
    Analytics::SetBackend(nullptr);
  }

  ads::MobileAds& Ads() { return ads::MobileAds::Of(*app); }
  // Frames until `done` holds; the short sleep lets the server's answers land.
  bool Until(const std::function<bool()>& done, int rounds = 4000) {
    // Checks before each frame and once more after the last. A frame is 1/60 s of game time, so
    // the default 4000 rounds cover about 67 s of the game and at least 4 s of real time.
    for (int i = 0; i < rounds; ++i) {
      if (done()) return true;
      Frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  void RunFor(double seconds) {
    // Counts game time and does not sleep, so the wait takes only as long as the frames need to
    // compute.
    double until = app->time().time + seconds;
    while (app->time().time < until) Frames(1);
  }
  void Start(Settings::GameMode mode, Settings::Difficulty difficulty = Settings::Difficulty::Easy) {
    if (StackUI* stack = StackUI::Instance()) stack->DismissAllFrames();
    // Mode and difficulty go in before StartGame, so that the match begins with them.
    Settings::SetGameMode(mode);
    Settings::SetDifficulty(difficulty);
    GameManager::Instance()->StartGame();
    Frames(1);
  }
  // The last goal of a one-player match; player 1 scores it when `p1Wins`.
  void Finish(bool p1Wins) {
    // Sets the score one goal short and lets the match code score the last one itself, so the
    // ordinary end of a match runs. Player 1 scores at the top, hence the positive y and upward
    // speed for a win. It does not report whether the match ended; callers look for the win or
    // lose screen instead.
    SubGame& mode = *Game::Instance()->SubGame();
    int32_t target = GameResource::Instance()->winScore;
    mode.p1Score = p1Wins ? target - 1 : 0;
    mode.p2Score = p1Wins ? 0 : target - 1;
    Ball& ball = *Game::Instance()->ball;
    engine::Vector2 at{0, p1Wins ? 7.6f : -7.6f};
    ball.transform().SetPosition({at.x, at.y, 0});
    // The position is set on both transform and body, so the two agree when physics takes its next
    // step.
    ball.rigidbody->SetPosition(at);
    ball.rigidbody->SetVelocity({0, p1Wins ? 20.0f : -20.0f});
    // At most 120 frames, or 2 s of game time, in case no goal falls.
    for (int i = 0; i < 120 && GameManager::gameState == GameState::Playing; ++i) Frames(1);
  }
  // A tap where the network says, counted from the top of the screen.
  void TapFromTop(engine::Vector2 point, int64_t finger = 9) {
    // Pointer events count y from the bottom, so on a screen 1000 pixels high a point 100 below
    // the top is sent as 900.
    float y = engine::Screen::Size(*app).y - point.y;
    app->QueueEvent(engine::AppEvent::Pointer(engine::AppEventType::PointerDown, finger, point.x, y));
    // A frame between press and release lets the game see them as two steps of one tap.
    Frames(1);
    app->QueueEvent(engine::AppEvent::Pointer(engine::AppEventType::PointerUp, finger, point.x, y));
    Frames(2);
  }
  // Waits for the close button of what is on screen and presses it.
  bool Close() {
    // The point stays empty until the ad may be closed, so 2000 rounds, about 33 s of game time,
    // leave room for that delay. False means that no button came up or that something was still on
    // screen after the tap.
    if (!Until([&] { return Ads().CloseButtonPoint().has_value(); }, 2000)) return false;
    TapFromTop(*Ads().CloseButtonPoint());
    return Until([&] { return Ads().OnScreen() == Showing::None; }, 200);
  }
  template <class T>
  T* Top() {
    // Null covers three cases: no stack, an empty stack, or a top frame of another type. A check
    // against null therefore says only that no T is on top.
    MonoFrame* top = StackUI::Instance() != nullptr ? StackUI::Instance()->Current() : nullptr;
    return top != nullptr ? dynamic_cast<T*>(top) : nullptr;
  }
  engine::GameObject* In(MonoFrame* frame, const std::string& path) {
    // A null frame or an unknown path gives null, so a lookup can be passed on without checking
    // Top first.
    engine::Transform* found = frame != nullptr ? frame->transform().Find(path) : nullptr;
    return found != nullptr ? &found->gameObject() : nullptr;
  }
  std::string PlayerId() { return services::client::OnlineServices::Of(*app).Authentication().PlayerId(); }
};

TEST(AdsInGame, TheBannerShowsInItsStripOnTheMenuAndInAMatchWithTheWholeTableBelowIt) {
  Network network;
  AdGame game(network);
  // The banner comes over the network, so its height is 0 until the answer has arrived.
  ASSERT_TRUE(game.Until([&] { return game.Ads().TopBannerPixels() > 0.0f; })) << "no banner on the menu";
  const float strip = game.Ads().TopBannerPixels();
  EXPECT_FLOAT_EQ(strip, 150.0f);
  game.Start(Settings::GameMode::OnePlayer);
  ASSERT_TRUE(game.Until([&] { return game.Ads().TopBannerPixels() > 0.0f; })) << "no banner in the match";
  // The camera and the HUD get two frames to lay themselves out around the strip before they are
  // measured.
  game.Frames(2);
  engine::Camera* camera = engine::Camera::Main(*game.app);
  ASSERT_NE(camera, nullptr);
  const engine::Vector2 board = CameraController::Instance()->boardSize;
  const engine::Vector2 screen = engine::Screen::Size(*game.app);
  // Pointer and camera screens count from the bottom: the strip is the top 150 pixels.
  engine::Vector3 topLeft = camera->WorldToScreenPoint({-0.5f * board.x, 0.5f * board.y, 0});
  engine::Vector3 bottomRight = camera->WorldToScreenPoint({0.5f * board.x, -0.5f * board.y, 0});
  // Lower on the screen means a smaller y: with a height of 1000 the table's top edge may reach
  // 850, and the extra half pixel absorbs rounding.
  EXPECT_LE(topLeft.y, screen.y - strip + 0.5f) << "the table's top edge lies under the banner";
  EXPECT_GE(bottomRight.y, -0.5f);
  EXPECT_GE(topLeft.x, -0.5f);
  EXPECT_LE(bottomRight.x, screen.x + 0.5f);
  // The table fills the free part: its top edge meets the strip or its sides meet the screen's.
  EXPECT_TRUE(std::abs(topLeft.y - (screen.y - strip)) < 1.0f || std::abs(topLeft.x) < 1.0f);
  // Nor does the HUD: its pause button and coin counter sit below the strip.
  engine::GameObject* hud = gametest::Find(game, "Canvas/Hud");
  ASSERT_NE(hud, nullptr);
  int checked = 0;
  // Walks the HUD depth first; a std::function is used because the lambda calls itself. The HUD's
  // own rectangle is left out, and so are inactive elements, which the player does not see.
  std::function<void(const engine::Transform&)> below = [&](const engine::Transform& t) {
    if (const auto* rect = t.gameObject().GetComponent<engine::RectTransform>(); rect != nullptr && &t != &hud->transform() &&
                                                                                  t.gameObject().ActiveInHierarchy()) {
      engine::ScreenRect r = rect->ScreenBounds();
      EXPECT_LE(r.y + r.height, screen.y - strip + 0.5f) << t.gameObject().Name();
      ++checked;
    }
    for (std::size_t i = 0; i < t.ChildCount(); ++i) below(t.Child(i));
  };
  below(hud->transform());
  // Guards against a walk that finds nothing and so passes without having measured anything.
  EXPECT_GT(checked, 3);
}

TEST(AdsInGame, ALossShowsTheInterstitialOverTheLoseScreenAndASecondLossWithinTheWindowDoesNot) {
  Network network;
  AdGame game(network);
  GameClock::TimePoint now = GameClock::Now();
  // Freezes the clock that the ad window reads, so the window moves only when the test adds
  // seconds. Frames go on advancing game time separately.
  GameClock::Set([&now] { return now; });
  ASSERT_TRUE(game.Until([] { return Media::InterstitialLoaded(); }));
  game.Start(Settings::GameMode::OnePlayer);
  game.Finish(false);
  ASSERT_TRUE(game.Until([&] { return game.Ads().OnScreen() == Showing::Interstitial; }, 100));
  ASSERT_TRUE(game.Until([&] { return game.Top<LoseUI>() != nullptr; }, 100)) << "the lose screen waits under the ad";
  EXPECT_FALSE(game.Ads().CloseButtonPoint().has_value()) << "closable at once";
  ASSERT_TRUE(game.Close());
  EXPECT_NE(game.Top<LoseUI>(), nullptr);

  // Replayed and lost again 30 s later: the window is still shut.
  ASSERT_TRUE(game.Until([] { return Media::InterstitialLoaded(); }));
  // The wait above has made sure that an ad is loaded, so only the window can hold it back now.
  now += std::chrono::seconds(30);
  // The lose screen's button starts the match again, which Finish needs in order to score.
  game.Top<LoseUI>()->OnClick();
  game.Frames(2);
  game.Finish(false);
  // Half a second of game time in which a wrongly allowed ad would turn up.
  game.Frames(30);
  EXPECT_EQ(game.Ads().OnScreen(), Showing::None);
  EXPECT_NE(game.Top<LoseUI>(), nullptr) << "the lose screen comes at once";

  // 46 s after the first, it opens again.
  now += std::chrono::seconds(16);
  game.Top<LoseUI>()->OnClick();
  game.Frames(2);
  game.Finish(false);
  // The refused attempt lies only 16 s back, so this also shows that a refusal does not start the
  // window again.
  EXPECT_TRUE(game.Until([&] { return game.Ads().OnScreen() == Showing::Interstitial; }, 100));
  GameClock::Set({});
}

TEST(AdsInGame, TheReviveVideoRevivesOnlyWhenWatchedToTheEndAndTheBonusPaysOnce) {
  Network network;
  AdGame game(network);
  IPlayerPrefs::SetInt(Media::NO_ADS, 1);  // no interstitial in the way; videos still show
  game.Start(Settings::GameMode::OnePlayer);
  game.Finish(false);
  ASSERT_TRUE(game.Until([&] { return game.Top<LoseUI>() != nullptr; }, 100));
  ASSERT_TRUE(game.Until([] { return Media::RewardedLoaded(); }));

  // Closed halfway: nothing paid, the lose screen stays.
  ASSERT_TRUE(gametest::Tap(game, game.In(game.Top<LoseUI>(), "Panel/Revive")));
  ASSERT_TRUE(game.Until([&] { return game.Ads().OnScreen() == Showing::Rewarded; }, 100));
  game.RunFor(5.0);
  ASSERT_TRUE(game.Close());
  game.Frames(5);
  EXPECT_NE(game.Top<LoseUI>(), nullptr);
  // The match stays over: a video closed early does not resume play.
  EXPECT_EQ(GameManager::gameState, GameState::None);

  // Watched to the end: revived, the opponent's score cleared.
  ASSERT_TRUE(game.Until([] { return Media::RewardedLoaded(); }));
  ASSERT_TRUE(gametest::Tap(game, game.In(game.Top<LoseUI>(), "Panel/Revive")));
  ASSERT_TRUE(game.Until([&] { return game.Ads().OnScreen() == Showing::Rewarded; }, 100));
  // The close button can come before the end, so the countdown has to be waited out first; closing
  // any sooner would forfeit the reward.
  ASSERT_TRUE(game.Until([&] { return game.Ads().SecondsLeft() <= 0.0; }, 3000));
  ASSERT_TRUE(game.Close());
  game.Frames(5);
  EXPECT_EQ(game.Top<LoseUI>(), nullptr);
  EXPECT_EQ(Game::Instance()->SubGame()->P2Score(), 0);

  // A win, and its bonus video watched: videoBonus coins, once.
  game.Finish(true);
  ASSERT_TRUE(game.Until([&] { return game.Top<WinUI>() != nullptr; }, 200));
  game.RunFor(3.0);  // the stars pop in and pay
  ASSERT_TRUE(game.Until([] { return Media::RewardedLoaded(); }));
  // Read after the stars have paid, so the difference further down is the video bonus alone.
  const int32_t before = Settings::Coin();
  engine::GameObject* bonus = game.In(game.Top<WinUI>(), "Panel/Bonus");
  ASSERT_TRUE(gametest::Tap(game, bonus));
  ASSERT_TRUE(game.Until([&] { return game.Ads().OnScreen() == Showing::Rewarded; }, 100));
  ASSERT_TRUE(game.Until([&] { return game.Ads().SecondsLeft() <= 0.0; }, 3000));
  ASSERT_TRUE(game.Close());
  game.Frames(5);
  EXPECT_EQ(Settings::Coin(), before + GameResource::Instance()->videoBonus);
  EXPECT_FALSE(bonus->ActiveInHierarchy()) << "the bonus is gone once paid";

  // What happened reached the server, with its parameters.
  ASSERT_TRUE(game.Until([&] { return !game.PlayerId().empty(); }));
  // Events are stored under the player id, which is empty until sign-in is done, hence the wait
  // above. The flush then sends what is still queued, so the server holds the complete list when
  // it is read.
  ASSERT_TRUE(services::client::AnalyticsClient::Of(*game.app).FlushBlocking(std::chrono::seconds(5)));
  std::vector<std::string> seen;
  for (const auto& event : network.server->analytics().EventsOf(game.PlayerId())) seen.push_back(event.name + " " + event.params);
  // The order matters. There is one level_start, because the win happens in the revived match, and
  // one revive, because the video closed early reports nothing. The parameters are compared as
  // text, so their key order counts as well.
  const std::vector<std::string> expected = {
      R"(level_start {"difficulty":"Easy","game_mode":"OnePlayer"})",
      R"(level_finish {"difficulty":"Easy","game_mode":"OnePlayer","result":"lose"})",
      R"(revive {"game_mode":"OnePlayer"})",
      R"(level_finish {"difficulty":"Easy","game_mode":"OnePlayer","result":"win"})",
      R"(support {"game_mode":"OnePlayer"})",
  };
  EXPECT_EQ(seen, expected);
}

TEST(AdsInGame, WithTheNoAdsSwitchOnlyTheRewardedVideoShows) {
  Network network;
  AdGame game(network, nullptr, true, true);
  game.Start(Settings::GameMode::OnePlayer);
  game.Finish(false);
  ASSERT_TRUE(game.Until([&] { return game.Top<LoseUI>() != nullptr; }, 100));
  ASSERT_TRUE(game.Until([] { return Media::RewardedLoaded(); }));
  // The rewarded video has already arrived, so the network delivers. One more second of game time
  // then shows that banner and interstitial stay away because of the switch and not for lack of an
  // answer.
  game.Frames(60);
  EXPECT_EQ(game.Ads().TopBannerPixels(), 0.0f);
  EXPECT_EQ(game.Ads().OnScreen(), Showing::None);
  EXPECT_FALSE(Media::BannerLoaded());
  EXPECT_FALSE(Media::InterstitialLoaded());
  ASSERT_TRUE(gametest::Tap(game, game.In(game.Top<LoseUI>(), "Panel/Revive")));
  EXPECT_TRUE(game.Until([&] { return game.Ads().OnScreen() == Showing::Rewarded; }, 100));
}

// An interstitial adapter that notes, in game time, when each load starts and each failure is
// heard.
class TimedInterstitial : public InterstitialAdmob {
 public:
  using InterstitialAdmob::InterstitialAdmob;
  // The time is noted before the base class acts, so the base's own work cannot shift it.
  void OnRequest() override {
    starts.push_back(app_->time().time);
    InterstitialAdmob::OnRequest();
  }
  void HandleOnAdFailedToLoad(const ads::AdError& error) override {
    failures.push_back(app_->time().time);
    InterstitialAdmob::HandleOnAdFailedToLoad(error);
  }
  std::vector<double> starts;
  std::vector<double> failures;
};

TEST(AdsInGame, FailedLoadsRetryOnTheBackOffScheduleAndASuccessStartsItAgain) {
  // With a fill rate of 0 the server has no ad to give, so loads fail until the test raises the
  // rate.
  Network network([](services::server::ServerOptions& o) { o.adFillRate = 0.0; });
  AdGame game(network);
  // The scene's own adapters go first, so that the interstitial on screen later can only come from
  // this one.
  Media::adss().clear();
  auto adapter = Admob::Create<TimedInterstitial>(Media::InterstitialAdUnitId(), Ads::Type::Interstitial);
  Media::adss().push_back(adapter);
  ASSERT_TRUE(game.Until([&] { return adapter->failures.size() >= 3; }, 5000));
  // One frame of the game clock either way.
  const double frame = 1.0 / 60.0 + 1e-6;
  ASSERT_GE(adapter->starts.size(), 3u);
  // Failure n - 1 is followed by start n, after a wait of retryTimes[n]: starts[1] - failures[0]
  // is compared with retryTimes[1]. The first load answers no failure, so entry 0 is not checked
  // here.
  for (std::size_t n = 1; n < 3; ++n) {
    EXPECT_NEAR(adapter->starts[n] - adapter->failures[n - 1], Admob::retryTimes[n], frame) << "after failure " << n;
  }
  // The counter holds failures in a row, and it is also the index of the next wait.
  EXPECT_EQ(adapter->retry, 3);
  // Raised while the adapter waits for its fourth load, so that load is the first to succeed. Its
  // wait still follows the schedule, at index 3, and the success then sets the counter back to 0.
  network.server->SetAdFillRate(1.0);
  ASSERT_TRUE(game.Until([&] { return adapter->IsLoaded(); }, 5000));
  EXPECT_NEAR(adapter->starts[3] - adapter->failures[2], Admob::retryTimes[3], frame);
  EXPECT_EQ(adapter->retry, 0);
  EXPECT_FALSE(adapter->requesting);
  // Shown and closed: the next load starts at once.
  adapter->Show({}, {});
  ASSERT_TRUE(game.Until([&] { return game.Ads().OnScreen() == Showing::Interstitial; }, 100));
  ASSERT_TRUE(game.Close());
  const double closed = game.app->time().time;
  // Three failed loads and one good one make four starts, so the fifth belongs to the ad that
  // replaces the one just closed.
  ASSERT_TRUE(game.Until([&] { return adapter->starts.size() == 5; }, 200));
  EXPECT_LE(adapter->starts[4] - closed, 2 * frame);
  // Large indexes and negative ones still give a usable wait, 600 s, so a long run of failures
  // goes on retrying.
  EXPECT_EQ(Admob::GetRetryTime(13), 600.0);
  EXPECT_EQ(Admob::GetRetryTime(40), 600.0);
  EXPECT_EQ(Admob::GetRetryTime(-1), 600.0);
}

TEST(AdsInGame, AFreshProfileShowsThePrivacyStatementUntilItIsAccepted) {
  Network network;
  enginetest::ScratchFolder profile;
  {
    AdGame game(network, &profile.path(), false);
    PrivacyStatement* privacy = engine::SceneManager::Of(*game.app).FindObjectOfType<PrivacyStatement>();
    ASSERT_NE(privacy, nullptr);
    ASSERT_TRUE(privacy->popup->ActiveInHierarchy());
    // The scene's text field must carry the built-in text and not a placeholder.
    EXPECT_EQ(privacy->contentUI->text, PrivacyStatement::DefaultContent);
    engine::GameObject* link = &privacy->popup->transform().Find("Panel/Policy")->gameObject();
    ASSERT_TRUE(gametest::Tap(game, link));
    // The platform layer records the address it was asked to open, so the link can be checked
    // here.
    EXPECT_EQ(engine::Platform::Of(*game.app).OpenedUrls().back(), privacy->Link());
    ASSERT_TRUE(gametest::Tap(game, &privacy->popup->transform().Find("Panel/Accept")->gameObject(), 10));
    EXPECT_FALSE(privacy->popup->ActiveInHierarchy());
    EXPECT_TRUE(PrivacyStatement::Accepted());
  }
  // Again built as not accepted, so only the answer stored in the profile can keep the statement
  // closed.
  AdGame again(network, &profile.path(), false);
  PrivacyStatement* privacy = engine::SceneManager::Of(*again.app).FindObjectOfType<PrivacyStatement>();
  ASSERT_NE(privacy, nullptr);
  // Ten frames give the statement the chance to open before its absence is checked.
  again.Frames(10);
  EXPECT_FALSE(privacy->popup->ActiveInHierarchy());
}

TEST(AdsInGame, InAConsentRegionTheFormComesBackUntilThePlayerAnswers) {
  // The region setting makes the server report that consent is required, which brings up the form.
  Network network([](services::server::ServerOptions& o) { o.consentRegion = "eea"; });
  enginetest::ScratchFolder profile;
  {
    AdGame game(network, &profile.path());
    ASSERT_TRUE(game.Until([&] { return game.Ads().OnScreen() == Showing::ConsentForm; }));
    EXPECT_EQ(ads::ConsentInformation::GetConsentStatus(*game.app), ads::ConsentStatus::Required);
    // Dismissed without an answer: it is back at once.
    engine::AppEvent down(engine::AppEventType::KeyDown);
    down.key = SDLK_ESCAPE;
    engine::AppEvent up(engine::AppEventType::KeyUp);
    up.key = SDLK_ESCAPE;
    game.app->QueueEvent(down);
    game.app->QueueEvent(up);
    // The frame lets the game handle Escape. Without it the next wait would be satisfied by the
    // form that is still up.
    game.Frames(1);
    ASSERT_TRUE(game.Until([&] { return game.Ads().OnScreen() == Showing::ConsentForm; }));
    // For the form, CloseButtonPoint gives the place of its first answer, so the helper for
    // closing ads gives consent here.
    ASSERT_TRUE(game.Close()) << "the form's first answer, Consent";
    EXPECT_EQ(ads::ConsentInformation::GetConsentStatus(*game.app), ads::ConsentStatus::Obtained);
    EXPECT_TRUE(ads::ConsentInformation::Personalised(*game.app));
    // One second of game time in which an unanswered form would have come back.
    game.Frames(60);
    EXPECT_EQ(game.Ads().OnScreen(), Showing::None);
  }
  // The second launch uses the same profile and a server that still asks for consent, so the
  // stored answer alone keeps the form away.
  AdGame again(network, &profile.path());
  again.Frames(120);
  EXPECT_EQ(again.Ads().OnScreen(), Showing::None) << "an answer is kept";
}

}  // namespace
