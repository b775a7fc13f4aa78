#include "game/core/GameResource.h"

#include "engine/assets/Resources.h"
#include "engine/log/Log.h"
#include "engine/loop/Application.h"
#include "game/core/GameHost.h"
#include "game/core/Settings.h"

namespace {
struct Cache {
  std::unique_ptr<GameResource> resource;
  uint64_t generation = 0;
};
Cache& TheCache() {
  static Cache cache;
  return cache;
}
}  // namespace

void GameResource::Reflect(engine::Reflector& r) {
  r.Field("winScore", winScore);
  r.Field("videoBonus", videoBonus);
  r.Field("collisionEffect", collisionEffect);
  r.Field("joystickDatas", joystickDatas);
  r.Field("ballDatas", ballDatas);
  r.Field("boards", boards);
  r.Field("bots", bots);
  r.Field("traps", traps);
}

GameResource* GameResource::Instance() {
  Cache& cache = TheCache();
  if (cache.resource && cache.generation == GameHost::Generation()) return cache.resource.get();
  cache.resource.reset();
  engine::Application* app = GameHost::App();
  if (app == nullptr) {
    engine::Log::Error("GameResource: the game is not running in an application");
    return nullptr;
  }
  std::shared_ptr<const nlohmann::json> document = engine::Resources::Of(*app).LoadJson("GameResource");
  if (!document) return nullptr;
  auto loaded = std::make_unique<GameResource>();
  std::vector<engine::PendingRef> refs;
  engine::ReadFields(*loaded, *document, "GameResource", "GameResource", refs);
  cache.resource = std::move(loaded);
  cache.generation = GameHost::Generation();
  return cache.resource.get();
}

void GameResource::Initialize() {
  if (CurrentJoystickData() == nullptr && !joystickDatas.empty()) joystickDatas[0].Unlock();
  if (CurrentBallData() == nullptr && !ballDatas.empty()) ballDatas[0].Unlock();
}

const JoystickData* GameResource::CurrentJoystickData() const {
  for (const auto& skin : joystickDatas) {
    if (skin.Used()) return &skin;
  }
  return nullptr;
}

const BallData* GameResource::CurrentBallData() const {
  for (const auto& skin : ballDatas) {
    if (skin.Used()) return &skin;
  }
  return nullptr;
}

std::string GameResource::BoardDefault() const { return boards.empty() ? std::string() : boards[0]; }

std::string GameResource::CurrentBoard() const {
  if (boards.empty()) return {};
  if (Settings::gameMode == Settings::GameMode::OnePlayer || Settings::gameMode == Settings::GameMode::TwoPlayer) {
    return boards[0];
  }
  engine::Application* app = GameHost::App();
  int index = app != nullptr ? app->random().Range(0, static_cast<int>(boards.size())) : 0;
  return boards[static_cast<std::size_t>(index)];
}
