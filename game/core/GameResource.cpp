/*
 * Serves the game's catalogue asset and answers which skins and which board are in use. The
 * catalogue holds no selection itself: a skin is current when its Used check says so, and
 * Initialize makes a first choice through Unlock, which also stores it.
 */
#include "game/core/GameResource.h"

#include "engine/assets/Resources.h"
#include "engine/log/Log.h"
#include "engine/loop/Application.h"
#include "game/core/CachedAsset.h"
#include "game/core/GameHost.h"
#include "game/core/Settings.h"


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

GameResource* GameResource::Instance() { return CachedAsset<GameResource>("GameResource"); }

void GameResource::Initialize() {
  if (CurrentJoystickData() == nullptr && !joystickDatas.empty()) joystickDatas[0].Unlock();
  if (CurrentBallData() == nullptr && !ballDatas.empty()) ballDatas[0].Unlock();
}

namespace {
// The first match wins. The pointer leads into the list itself, so it must not be kept across a
// change to that list.
template <class Data>
const Data* InUse(const std::vector<Data>& skins) {
  for (const auto& skin : skins) {
    if (skin.Used()) return &skin;
  }
  return nullptr;
}
}  // namespace

const JoystickData* GameResource::CurrentJoystickData() const { return InUse(joystickDatas); }

const BallData* GameResource::CurrentBallData() const { return InUse(ballDatas); }

std::string GameResource::BoardDefault() const { return boards.empty() ? std::string() : boards[0]; }

std::string GameResource::CurrentBoard() const {
  if (boards.empty()) return {};
  if (Settings::gameMode == Settings::GameMode::OnePlayer || Settings::gameMode == Settings::GameMode::TwoPlayer) {
    return boards[0];
  }
  engine::Application* app = GameHost::App();
  // The result indexes the list directly, so the upper bound has to be exclusive. Each call draws
  // again: a caller that needs one board for a whole match must keep the answer.
  int index = app != nullptr ? app->random().Range(0, static_cast<int>(boards.size())) : 0;
  return boards[static_cast<std::size_t>(index)];
}
