// Pictures of the game's screens, for the store page and for review: the consent form and the
// privacy statement of a first start, the menu under the banner, the daily-reward calendar and
// its coins flying into the purse, a match under the banner, an interstitial and a rewarded
// video with its time left. Runs headless against a services server of its own on loopback and
// writes PNGs into the folder it is given.
//
//   build/bench/screen_pictures screenshots
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Resources.h"
#include "engine/assets/SceneLoader.h"
#include "engine/loop/Application.h"
#include "engine/loop/HeadlessBackend.h"
#include "engine/object/SceneManager.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer2D.h"
#include "engine/render/Screenshot.h"
#include "game/GameSetup.h"
#include "game/ads/AdsCenter.h"
#include "game/ads/Media.h"
#include "game/ads/PrivacyStatement.h"
#include "game/core/GameManager.h"
#include "game/core/Settings.h"
#include "game/frames/StackUI.h"
#include "game/rewards/DailyRewardItem.h"
#include "engine/object/Transform.h"
#include "services/client/OnlineServices.h"
#include "services/client/ads/MobileAds.h"
#include "services/server/ServicesServer.h"

namespace fs = std::filesystem;
namespace ads = services::client::ads;

namespace {

struct Run {
  engine::Application& app;
  engine::HeadlessBackend& backend;

  void Frames(int n) {
    for (int i = 0; i < n; ++i) app.Step();
  }
  bool Until(const std::function<bool()>& done, int rounds = 5000) {
    for (int i = 0; i < rounds && !done(); ++i) {
      app.Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  void TapFromTop(engine::Vector2 point) {
    float y = static_cast<float>(backend.Height()) - point.y;
    app.QueueEvent(engine::AppEvent::Pointer(engine::AppEventType::PointerDown, 5, point.x, y));
    Frames(1);
    app.QueueEvent(engine::AppEvent::Pointer(engine::AppEventType::PointerUp, 5, point.x, y));
    Frames(2);
  }
  bool Picture(const fs::path& file) {
    auto& shot = app.AddSystem(std::make_unique<engine::Screenshot>(
        engine::Screenshot::Request{file, app.time().unscaledTime, 1080, 1920, false}));
    Frames(2);
    if (!shot.Succeeded()) {
      std::fprintf(stderr, "screen_pictures: %s\n", shot.Error().c_str());
      return false;
    }
    std::printf("%s\n", file.string().c_str());
    return true;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: screen_pictures FOLDER\n");
    return 2;
  }
  const fs::path out = argv[1];
  std::error_code ec;
  if (!fs::is_directory(out, ec)) {
    std::fprintf(stderr, "screen_pictures: %s is not a folder\n", out.string().c_str());
    return 2;
  }
  std::optional<fs::path> assets = engine::Resources::FindAssetsRoot(argv[0]);
  if (!assets) return 1;

  services::server::ServerOptions options;
  options.port = 0;
  options.threads = 8;
  options.adsFolder = *assets / "ads";
  options.consentRegion = "eea";
  services::server::ServicesServer server(options);
  std::string error;
  if (!server.Start(error)) {
    std::fprintf(stderr, "screen_pictures: %s\n", error.c_str());
    return 1;
  }

  auto owned = std::make_unique<engine::HeadlessBackend>(1080, 1920);
  engine::HeadlessBackend& backend = *owned;
  engine::Application app(std::move(owned), 7);
  InstallGame(app);
  engine::Resources::Of(app).SetRoot(*assets);
  engine::Renderer2D::Of(app);
  ads::MobileAds::Of(app).SetNetworkAddress(server.BaseUrl());
  services::client::OnlineServices::Of(app).SetServicesAddress(server.BaseUrl());
  if (!engine::LoadBuildList(engine::SceneManager::Of(app), engine::Resources::Of(app), engine::ComponentRegistry::Of(app)) ||
      !engine::SceneManager::Of(app).LoadSceneNow(0)) {
    return 1;
  }
  Run run{app, backend};
  auto& network = ads::MobileAds::Of(app);
  using Showing = ads::MobileAds::Showing;
  bool ok = true;

  // A first start in a consent region: the form over the privacy statement, the banner above.
  ok &= run.Until([&] { return network.OnScreen() == Showing::ConsentForm && network.TopBannerPixels() > 0; });
  ok &= run.Picture(out / "ads-consent-form.png");
  run.TapFromTop(*network.CloseButtonPoint());
  run.Frames(10);
  ok &= run.Picture(out / "ads-privacy-popup.png");
  if (PrivacyStatement* privacy = engine::SceneManager::Of(app).FindObjectOfType<PrivacyStatement>()) privacy->Accept();
  run.Frames(30);
  ok &= run.Picture(out / "ads-menu-banner.png");

  // The calendar with today's day to claim, then its coins on their way to the purse.
  if (StackUI* stack = StackUI::Instance()) stack->Show("DailyRewardPopup", {}, false, false);
  run.Frames(30);
  ok &= run.Picture(out / "daily-calendar.png");
  if (engine::GameObject* list = engine::SceneManager::Of(app).Active().Find("Canvas/DailyRewardPopup/Panel/List/Content")) {
    if (list->transform().ChildCount() > 0) {
      if (auto* today = list->transform().Child(0).gameObject().GetComponent<DailyRewardItem>()) today->Get();
    }
  }
  run.Frames(32);
  ok &= run.Picture(out / "daily-coins-in-flight.png");
  run.Frames(120);

  // A match under the banner, the whole table below it.
  if (StackUI* stack = StackUI::Instance()) stack->DismissAllFrames();
  Settings::SetGameMode(Settings::GameMode::OnePlayer);
  GameManager::Instance()->StartGame();
  run.Frames(90);
  ok &= run.Picture(out / "ads-match-banner.png");

  // An interstitial a second in, its close button still to come.
  ok &= run.Until([] { return Media::InterstitialLoaded(); });
  AdsCenter::ShowInter("oneplayer_lose");
  run.Frames(70);
  ok &= run.Picture(out / "ads-interstitial.png");
  ok &= run.Until([&] { return network.CloseButtonPoint().has_value(); });
  run.TapFromTop(*network.CloseButtonPoint());

  // A rewarded video four seconds in, with its time left.
  ok &= run.Until([] { return Media::RewardedLoaded(); });
  AdsCenter::ShowReward("revive");
  run.Frames(240);
  ok &= run.Picture(out / "ads-rewarded.png");

  server.Stop();
  return ok ? 0 : 1;
}
