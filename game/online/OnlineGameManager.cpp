#include "game/online/OnlineGameManager.h"

#include <algorithm>
#include <memory>

#include "engine/assets/Reflect.h"
#include "engine/log/Log.h"
#include "engine/object/SceneManager.h"
#include "game/core/GameHost.h"
#include "game/frames/StackUI.h"
#include "game/lobby/LobbyGameManager.h"
#include "game/online/EndGamePopup.h"
#include "game/online/PlayerControlNetwork.h"
#include "game/online/ScoreNetworkUI.h"
#include "net/NetworkObject.h"

OnlineGameManager* OnlineGameManager::Instance() {
  if (!instance) {
    engine::Application* app = GameHost::App();
    if (app == nullptr) return nullptr;
    instance = engine::SceneManager::Of(*app).FindObjectOfType<OnlineGameManager>();
  }
  return instance.Get();
}

void OnlineGameManager::Reflect(engine::Reflector& r) {
  r.Field("positionDatas", positionDatas);
  r.Field("scoreNetworkUIs", scoreNetworkUIs);
}

void OnlineGameManager::Awake() {
  // A controller kept from before stays until it is destroyed.
  if (!instance) instance = this;
}

void OnlineGameManager::OnNetworkSpawn() {
  if (watch_) StopRoutine(watch_);
  watch_ = StartRoutine(WatchForTheEnd());
}

void OnlineGameManager::OnNetworkDespawn() {
  if (watch_) StopRoutine(watch_);
  watch_ = {};
}

void OnlineGameManager::AddPlayer(PlayerControlNetwork& player) {
  const std::size_t i = playerControlNetworks.size();
  if (i >= positionDatas.size()) {
    // The game's own rule: the field has as many seats as are authored, and a paddle that comes
    // when they are all taken is not played. The host sends it away; every peer leaves it out.
    if (IsHost()) {
      engine::Log::Warning("A third paddle has no seat; it is sent away");
      StartRoutine(SendAway(engine::Ref<PlayerControlNetwork>(&player)));
    }
    return;
  }
  playerControlNetworks.emplace_back(&player);
  // The lobby lists the host first, as the paddles arrive: member i plays on seat i.
  std::shared_ptr<LocalPlayer> member;
  if (LobbyGameManager* lobby = LobbyGameManager::Instance()) member = lobby->LocalLobby().GetLocalPlayer(static_cast<int>(i));
  player.Initialize(positionDatas[i], std::move(member));
  if (i < scoreNetworkUIs.size() && scoreNetworkUIs[i]) {
    scoreNetworkUIs[i]->Initialize(player);
  } else {
    engine::Log::Warning("seat {} has no score label", i);
  }
}

void OnlineGameManager::RemovePlayer(PlayerControlNetwork& player) {
  auto found = std::find_if(playerControlNetworks.begin(), playerControlNetworks.end(),
                            [&player](const engine::Ref<PlayerControlNetwork>& p) { return p.Get() == &player; });
  if (found != playerControlNetworks.end()) playerControlNetworks.erase(found);
}

engine::Routine OnlineGameManager::SendAway(engine::Ref<PlayerControlNetwork> player) {
  // Not from inside its own spawn: the clients must hear of it going live before it goes.
  co_await engine::Wait::NextFrame();
  if (!player || !player->IsSpawned()) co_return;
  if (net::NetworkObject* object = player->NetworkObjectOf()) object->Despawn(true);
}

PlayerControlNetwork* OnlineGameManager::Loser() const {
  for (const engine::Ref<PlayerControlNetwork>& p : playerControlNetworks) {
    if (p && p->Score() <= 0) return p.Get();
  }
  return nullptr;
}

engine::Routine OnlineGameManager::WatchForTheEnd() {
  co_await engine::Wait::Until([this] { return PlayerCount() > 1; });
  // The second paddle's score arrives with it; one frame lets it settle before it is read.
  co_await engine::Wait::NextFrame();
  co_await engine::Wait::Until([this] { return Loser() != nullptr; });
  const PlayerControlNetwork* loser = Loser();
  const bool isWin = !loser->IsOwner();
  StackUI* stack = StackUI::Instance();
  EndGamePopup* popup = stack != nullptr ? stack->Show<EndGamePopup>({}, false, true) : nullptr;
  if (popup == nullptr) {
    engine::Log::Error("the online match ended with no popup to tell it");
    co_return;
  }
  popup->Initialize(isWin);
}
