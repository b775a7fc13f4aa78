/*
 * Loads a JSON document through the running application. Without one it logs an error and returns
 * null, which CachedAsset does not cache, so a later call tries again.
 */
#include "game/core/CachedAsset.h"

#include "engine/assets/Resources.h"
#include "engine/log/Log.h"
#include "engine/loop/Application.h"
#include "game/core/GameHost.h"

std::shared_ptr<const nlohmann::json> LoadGameAsset(const std::string& name) {
  engine::Application* app = GameHost::App();
  if (app == nullptr) {
    engine::Log::Error("{}: the game is not running in an application", name);
    return nullptr;
  }
  return engine::Resources::Of(*app).LoadJson(name);
}
