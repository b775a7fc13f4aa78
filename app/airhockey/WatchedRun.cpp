/*
 * Builds a headless game in the constructor and leaves it ready to be stepped by the caller. The
 * assets root has to be set before the build list and scene 0 are loaded from it. The application
 * takes ownership of the systems, so runner and watch are valid only while app lives.
 */
#include "app/airhockey/WatchedRun.h"

#include "app/airhockey/AutoPilot.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Resources.h"
#include "engine/assets/SceneLoader.h"
#include "engine/loop/HeadlessBackend.h"
#include "engine/object/SceneManager.h"
#include "game/GameSetup.h"

WatchedRun::WatchedRun(const ScenarioRunner::Plan& plan, uint64_t seed, bool watched)
    : app(std::make_unique<engine::Application>(std::make_unique<engine::HeadlessBackend>(), seed)) {
  InstallGame(*app);
  if (auto root = engine::Resources::FindAssetsRoot()) engine::Resources::Of(*app).SetRoot(*root);
  engine::LoadBuildList(engine::SceneManager::Of(*app), engine::Resources::Of(*app),
                        engine::ComponentRegistry::Of(*app));
  engine::SceneManager::Of(*app).LoadSceneNow(0);
  app->AddSystem(std::make_unique<AutoPilot>());
  if (watched) watch = &app->AddSystem(std::make_unique<PuckWatch>());
  runner = &app->AddSystem(std::make_unique<ScenarioRunner>(plan));
}
