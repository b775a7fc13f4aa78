// The autopilot deals with what covers the table as a player would: it accepts the privacy
// statement, answers the consent form and closes a full-screen ad once it can be closed.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/airhockey/AutoPilot.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Resources.h"
#include "engine/assets/SceneLoader.h"
#include "engine/loop/Application.h"
#include "engine/loop/HeadlessBackend.h"
#include "engine/object/SceneManager.h"
#include "game/GameSetup.h"
#include "game/ads/AdsCenter.h"
#include "game/ads/Media.h"
#include "game/ads/PrivacyStatement.h"
#include "game/core/GameManager.h"
#include "game/frames/StackUI.h"
#include "services/client/OnlineServices.h"
#include "services/client/ads/Consent.h"
#include "services/client/ads/MobileAds.h"
#include "services/server/ServicesServer.h"

namespace {

namespace ads = services::client::ads;
using Showing = ads::MobileAds::Showing;

// Runs the whole game headless against a real services server in the same process, with no input
// but the autopilot's. The stages build on each other: consent and the privacy statement first,
// then an interstitial, then a rewarded video.
TEST(AutoPilotScreens, ClearsThePrivacyStatementTheConsentFormAndAFullScreenAdLikeAPlayer) {
  services::server::ServerOptions options;
  options.port = 0;
  options.threads = 8;
  // Makes the server report a region where the consent form has to be answered.
  options.consentRegion = "eea";
  auto root = engine::Resources::FindAssetsRoot();
  ASSERT_TRUE(root.has_value());
  options.adsFolder = *root / "ads";
  services::server::ServicesServer server(options);
  std::string error;
  ASSERT_TRUE(server.Start(error)) << error;

  engine::Application app(std::make_unique<engine::HeadlessBackend>(), 1);
  InstallGame(app);
  engine::Resources::Of(app).SetRoot(*root);
  // Both addresses can be set only after Start, because port 0 lets the system pick the port. They
  // are set before the first scene loads, so nothing goes online with another address.
  ads::MobileAds::Of(app).SetNetworkAddress(server.BaseUrl());
  services::client::OnlineServices::Of(app).SetServicesAddress(server.BaseUrl());
  app.AddSystem(std::make_unique<AutoPilot>());
  engine::LoadBuildList(engine::SceneManager::Of(app), engine::Resources::Of(app), engine::ComponentRegistry::Of(app));
  ASSERT_TRUE(engine::SceneManager::Of(app).LoadSceneNow(0));
  auto& network = ads::MobileAds::Of(app);
  // Steps the app until the condition holds, 4000 frames at most. The 1 ms sleep gives the
  // server's threads wall time to answer, so the limit is at least 4 seconds. The condition runs
  // again after the loop and must bear repeated calls.
  auto until = [&](const std::function<bool()>& done) {
    for (int i = 0; i < 4000 && !done(); ++i) {
      app.Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  };

  bool formSeen = false;
  ASSERT_TRUE(until([&] {
    // Remembers the form across frames, as it may have left the screen by the time the status
    // turns to Obtained. Without this, consent gained with no form shown would pass too.
    formSeen = formSeen || network.OnScreen() == Showing::ConsentForm;
    return formSeen && ads::ConsentInformation::GetConsentStatus(app) == ads::ConsentStatus::Obtained;
  })) << "the consent form was answered";
  EXPECT_TRUE(ads::ConsentInformation::HasConsented(app));
  ASSERT_TRUE(until([] { return PrivacyStatement::Accepted(); }));

  // The ad loads over the network, so it must be ready before it is asked for.
  ASSERT_TRUE(until([] { return Media::InterstitialLoaded(); }));
  AdsCenter::ShowInter("oneplayer_lose");
  ASSERT_TRUE(until([&] { return network.OnScreen() == Showing::Interstitial; }));
  // Taken from the app's own clock, not wall time, so the 5.0 below doesn't depend on how fast the
  // test machine steps.
  const double shown = app.time().unscaledTime;
  ASSERT_TRUE(until([&] { return network.OnScreen() == Showing::None; }));
  EXPECT_GE(app.time().unscaledTime - shown, 5.0) << "closed only once it could be";

  // A rewarded video is left to play out and pay before it is closed.
  ASSERT_TRUE(until([] { return Media::RewardedLoaded(); }));
  // A counter rather than a flag, so a reward paid twice fails as well as one never paid.
  int paid = 0;
  AdsCenter::ShowReward("revive", [&paid] { ++paid; });
  ASSERT_TRUE(until([&] { return network.OnScreen() == Showing::Rewarded; }));
  ASSERT_TRUE(until([&] { return network.OnScreen() == Showing::None; }));
  EXPECT_EQ(paid, 1);
  server.Stop();
}

}  // namespace
