// The game program: a window by default, or a headless run for scripts and tests.
#include <chrono>
#include <cstdio>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/airhockey/AutoPilot.h"
#include "app/airhockey/EmbeddedServices.h"
#include "app/airhockey/NetPanelPlacer.h"
#include "app/airhockey/OnlineAutoPilot.h"
#include "app/airhockey/OnlineRunner.h"
#include "app/airhockey/Options.h"
#include "app/airhockey/ScenarioRunner.h"
#include "app/airhockey/TraceHash.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Resources.h"
#include "engine/assets/SceneLoader.h"
#include "engine/log/Log.h"
#include "engine/loop/Application.h"
#include "engine/loop/HeadlessBackend.h"
#include "engine/loop/SdlBackend.h"
#include "engine/object/SceneManager.h"
#include "engine/render/Renderer2D.h"
#include "engine/render/Screenshot.h"
#include "engine/store/ProfileFolder.h"
#include "game/GameSetup.h"
#include "game/ads/Analytics.h"
#include "game/ads/ServicesAnalytics.h"
#include "game/core/DeveloperMode.h"
#include "game/frames/StackUI.h"
#include "services/client/AnalyticsClient.h"
#include "services/client/OnlineServices.h"
#include "services/client/ads/MobileAds.h"

namespace {

// Opens one window once the game is up (after a match has begun, when one is started), so
// any screen can be looked at or pictured straight from the command line.
class WindowOpener : public engine::FrameSystem {
 public:
  explicit WindowOpener(std::string frame) : frame_(std::move(frame)) {}
  void OnFrameEnd(engine::Application& app) override {
    if (done_ || app.time().frameCount < 2) return;
    done_ = true;
    if (StackUI* stack = StackUI::Instance()) stack->Show(frame_, {}, false, false);
  }

 private:
  std::string frame_;
  bool done_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  ParseResult parsed = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "airhockey: %s\n%s", parsed.error.c_str(), Usage().c_str());
    return 2;
  }
  const Options& options = parsed.options;
  if (options.help) {
    std::fputs(Usage().c_str(), stdout);
    return 0;
  }
  // A picture that cannot be saved fails at once, not after the run.
  if (options.screenshot) {
    if (std::string problem = engine::Screenshot::CheckTarget(*options.screenshot); !problem.empty()) {
      std::fprintf(stderr, "airhockey: %s\n", problem.c_str());
      return 1;
    }
  }

  std::unique_ptr<engine::Backend> backend;
  if (options.headless) {
    auto headless = std::make_unique<engine::HeadlessBackend>(options.width, options.height);
    if (options.HeadlessPace() > 0.0) headless->SetPace(options.HeadlessPace());
    backend = std::move(headless);
  } else {
    engine::WindowSettings window;
    window.renderer = options.renderer.value_or(engine::RendererRequest::Auto);
    backend = std::make_unique<engine::SdlBackend>(window);
  }
  if (!backend->Initialize()) {
    std::fprintf(stderr, "airhockey: no window could be opened here; try --headless\n");
    return 1;
  }

  // Declared before the application, so a server started inside the game outlives every call.
  EmbeddedServices embeddedServices;
  embeddedServices.Install();

  // Without --seed a window gets a fresh game each time; headless runs stay repeatable.
  uint64_t seed = options.seed.value_or(options.headless ? 0 : std::random_device{}());
  engine::Application app(std::move(backend), seed);

  std::filesystem::path profile = options.profile ? std::filesystem::path(*options.profile) : engine::DefaultProfileFolder();
  // When the profile cannot be saved (in use by another running game, read-only, unreadable,
  // locked), the store says why and the game plays on in memory.
  app.OpenPrefs(profile);

  if (options.services) services::client::OnlineServices::Of(app).SetServicesAddress(*options.services);
  InstallGame(app);
  // The ad network is the services' own, unless the run wants none.
  if (!options.noAds) {
    services::client::ads::MobileAds::Of(app).SetNetworkAddress(
        options.services.value_or(services::client::OnlineServices::SettingOf(app)));
  }
  DeveloperMode::SetEnabled(options.dev);
  services::client::AnalyticsOptions analytics;
  if (app.Prefs().IsOpen()) analytics.profileFolder = profile;
  services::client::AnalyticsClient::Of(app).Configure(analytics);
  Analytics::SetBackend(std::make_shared<ServicesAnalytics>(app));
  engine::Renderer2D::Of(app);
  ScenarioRunner* runner = nullptr;
  if (options.mode) {
    ScenarioRunner::Plan plan;
    plan.mode = *options.mode;
    plan.difficulty = options.difficulty;
    plan.matches = options.matches;
    plan.report = options.report;
    plan.quitAtEnd = options.QuitsAfterMatches();
    if (options.autoplay) app.AddSystem(std::make_unique<AutoPilot>());
    runner = &app.AddSystem(std::make_unique<ScenarioRunner>(plan));
  }
  OnlineRunner* online = nullptr;
  if (options.online) {
    OnlineRunner::Plan plan;
    plan.way = *options.online == Options::Online::Create     ? OnlineRunner::Way::Create
               : *options.online == Options::Online::JoinCode ? OnlineRunner::Way::JoinCode
                                                              : OnlineRunner::Way::Quick;
    plan.code = options.lobbyCode;
    plan.name = options.name;
    plan.matches = options.matches;
    plan.report = options.report;
    plan.timeoutSeconds = options.timeout;
    if (options.autoplay) app.AddSystem(std::make_unique<OnlineAutoPilot>());
    online = &app.AddSystem(std::make_unique<OnlineRunner>(plan));
  }
  if (options.screenshot) {
    // Waiting for a result screen: no picture until the last match has ended.
    double at = options.atResult ? std::numeric_limits<double>::infinity() : options.at;
    engine::Screenshot& shot = app.AddSystem(std::make_unique<engine::Screenshot>(
        engine::Screenshot::Request{*options.screenshot, at, options.width, options.height, true}));
    if (options.atResult && runner != nullptr) {
      runner->onResult = [&app, &shot, runner, after = *options.atResult, last = options.matches](const ScenarioRunner::Result&) {
        if (runner->MatchesDone() + 1 >= last) shot.TakeAt(app.time().unscaledTime + after);
      };
    }
  }
  if (options.show) app.AddSystem(std::make_unique<WindowOpener>(*options.show));
  if (options.netPanel) app.AddSystem(std::make_unique<NetPanelPlacer>());
  TraceHash* trace = options.traceHash ? &app.AddSystem(std::make_unique<TraceHash>()) : nullptr;
  if (!engine::LoadBuildList(engine::SceneManager::Of(app), engine::Resources::Of(app), engine::ComponentRegistry::Of(app))) return 1;
  if (!engine::SceneManager::Of(app).LoadSceneNow(0)) return 1;

  app.Run(options.frames.value_or(-1));
  // What the player did last reaches the services if they answer within a second; the rest
  // waits in the profile for the next launch.
  services::client::AnalyticsClient::Of(app).FlushBlocking(std::chrono::seconds(1));
  app.Shutdown();
  if (trace != nullptr) {
    std::fputs((trace->Line() + "\n").c_str(), stdout);
    std::fflush(stdout);
  }
  if (runner != nullptr && runner->Failed()) return 1;
  if (online != nullptr && online->Failed()) {
    std::fprintf(stderr, "airhockey: %s\n", online->Error().c_str());
    return 1;
  }
  if (auto* shot = app.GetSystem<engine::Screenshot>(); shot != nullptr && !shot->Succeeded()) {
    std::fprintf(stderr, "airhockey: %s\n", shot->Error().c_str());
    return 1;
  }
  return 0;
}
