// The game program: a window by default, or a headless run for scripts and tests.
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/airhockey/AutoPilot.h"
#include "app/airhockey/Options.h"
#include "app/airhockey/ScenarioRunner.h"
#include "engine/assets/SceneLoader.h"
#include "engine/log/Log.h"
#include "engine/loop/Application.h"
#include "engine/loop/HeadlessBackend.h"
#include "engine/loop/SdlBackend.h"
#include "engine/render/Renderer2D.h"
#include "engine/render/Screenshot.h"
#include "engine/store/ProfileFolder.h"
#include "game/GameSetup.h"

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

  std::unique_ptr<engine::Backend> backend;
  if (options.headless) {
    backend = std::make_unique<engine::HeadlessBackend>(options.width, options.height);
  } else {
    backend = std::make_unique<engine::SdlBackend>();
  }
  if (!backend->Initialize()) {
    std::fprintf(stderr, "airhockey: no window could be opened here; try --headless\n");
    return 1;
  }

  // Without --seed a window gets a fresh game each time; headless runs stay repeatable.
  uint64_t seed = options.seed.value_or(options.headless ? 0 : std::random_device{}());
  engine::Application app(std::move(backend), seed);

  std::filesystem::path profile = options.profile ? std::filesystem::path(*options.profile) : engine::DefaultProfileFolder();
  if (!app.OpenPrefs(profile)) engine::Log::Warning("Progress will not be kept: the profile folder is not writable");

  InstallGame(app);
  engine::Renderer2D::Of(app);
  if (options.mode) {
    ScenarioRunner::Plan plan;
    plan.mode = *options.mode == "two-player"  ? Settings::GameMode::TwoPlayer
                : *options.mode == "challenge" ? Settings::GameMode::Challenge
                                               : Settings::GameMode::OnePlayer;
    plan.difficulty = options.difficulty == "medium" ? Settings::Difficulty::Medium
                      : options.difficulty == "hard" ? Settings::Difficulty::Hard
                      : options.difficulty == "insane" ? Settings::Difficulty::Insane
                                                       : Settings::Difficulty::Easy;
    plan.matches = options.matches;
    plan.report = options.report;
    if (options.autoplay) app.AddSystem(std::make_unique<AutoPilot>());
    app.AddSystem(std::make_unique<ScenarioRunner>(plan));
  }
  if (options.screenshot) {
    app.AddSystem(std::make_unique<engine::Screenshot>(
        engine::Screenshot::Request{*options.screenshot, options.at, options.width, options.height, true}));
  }
  if (!engine::LoadBuildList(app.Scenes(), app.Assets(), app.Registry())) return 1;
  if (!app.Scenes().LoadSceneNow(0)) return 1;

  app.Run(options.frames.value_or(-1));
  app.Shutdown();
  if (auto* shot = app.GetSystem<engine::Screenshot>(); shot != nullptr && !shot->Succeeded()) {
    std::fprintf(stderr, "airhockey: the screenshot was not taken%s\n", shot->Taken() ? "" : " (the run ended first)");
    return 1;
  }
  return 0;
}
