#include "game/online/OnlineGameManager.h"

#include <algorithm>
#include <memory>

#include "engine/assets/Reflect.h"
#include "engine/log/Log.h"
#include "engine/object/SceneManager.h"
#include "engine/assets/SceneLoader.h"
#include "engine/object/Transform.h"
#include "engine/render/SpriteRenderer.h"
#include "game/core/GameHost.h"
#include "game/core/GameResource.h"
#include "game/frames/NotificationPopup.h"
#include "game/frames/StackUI.h"
#include "game/lobby/LobbyGameManager.h"
#include "game/online/CenterCollisionNetwork.h"
#include "game/online/EndGamePopup.h"
#include "game/online/OnlineStage.h"
#include "game/online/PlayerControlNetwork.h"
#include "game/online/ScoreNetworkUI.h"
#include "net/NetworkManager.h"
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
  r.Field("playerTemplate", playerTemplate);
  r.Field("bg", bg);
  r.Field("ballTemplate", ballTemplate);
  r.Field("positionDatas", positionDatas);
  r.Field("centerCollisions", centerCollisions);
  r.Field("scoreNetworkUIs", scoreNetworkUIs);
  r.Field("seatSprites", seatSprites);
}

void OnlineGameManager::Awake() {
  // A controller kept from before stays until it is destroyed.
  if (!instance) instance = this;
  // What the host may make on the peers: a paddle per player and the puck.
  net::NetworkManager& network = net::NetworkManager::Of(app());
  if (!playerTemplate.empty()) {
    network.RegisterSpawnable(playerTemplate);
    network.SetPlayerTemplate(playerTemplate);
    network.SetMaxClients(positionDatas.size() > 1 ? positionDatas.size() - 1 : 1);
  }
  if (!ballTemplate.empty()) network.RegisterSpawnable(ballTemplate);
}

void OnlineGameManager::OnNetworkSpawn() {
  seated_ = false;
  ended_ = false;
  if (auto* stage = GetComponent<OnlineStage>()) stage->Show(true);
  const GameResource* resource = GameResource::Instance();
  GenBoard(resource != nullptr ? resource->BoardDefault() : std::string());
  if (IsHost()) GenBall();
  if (watch_) StopRoutine(watch_);
  watch_ = StartRoutine(WatchForTheEnd());
}

void OnlineGameManager::OnNetworkDespawn() {
  if (watch_) StopRoutine(watch_);
  watch_ = {};
  // The link went before the match was decided, on this side's own table too.
  if (!ended_ && !leaving_ && !net::NetworkManager::Of(app()).ShuttingDown()) leaving_ = StartRoutine(BreakOff());
  if (engine::GameObject* old = board.Get()) engine::Destroy(*old);
  board.Reset();
  if (auto* stage = GetComponent<OnlineStage>()) stage->Show(false);
}

void OnlineGameManager::GenBoard(const std::string& boardTemplate) {
  if (engine::GameObject* old = board.Get()) engine::Destroy(*old);
  board.Reset();
  if (boardTemplate.empty()) return;
  engine::GameObject* made = engine::Instantiate(app(), boardTemplate, bg ? &bg->transform() : nullptr);
  if (made == nullptr) return;
  made->transform().SetLocalPosition({0.0f, 0.0f, 0.0f});
  board = engine::Ref<engine::GameObject>(made);
}

void OnlineGameManager::GenBall() {
  if (engine::GameObject* old = mainBall.Get()) {
    if (auto* object = old->GetComponent<net::NetworkObject>(); object != nullptr && object->IsSpawned()) {
      object->Despawn(true);
    } else {
      engine::Destroy(*old);
    }
  }
  mainBall.Reset();
  if (ballTemplate.empty()) return;
  engine::GameObject* made = engine::Instantiate(app(), ballTemplate);
  if (made == nullptr) return;
  made->transform().SetLocalPosition({0.0f, 0.0f, 0.0f});
  mainBall = engine::Ref<engine::GameObject>(made);
  auto* object = made->GetComponent<net::NetworkObject>();
  if (object == nullptr) {
    engine::Log::Error("the puck template '{}' is not a networked object", ballTemplate);
    return;
  }
  object->SetTemplateName(ballTemplate);
  // Kept in the match scene, not carried over scene loads: each scene has a physics world of its
  // own, and the puck must play in the board's.
  object->Spawn(true);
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
  if (PlayerCount() > 1) seated_ = true;
  // The lobby lists the host first, as the paddles arrive: member i plays on seat i.
  std::shared_ptr<LocalPlayer> member;
  if (LobbyGameManager* lobby = LobbyGameManager::Instance()) member = lobby->LocalLobby().GetLocalPlayer(static_cast<int>(i));
  player.Initialize(positionDatas[i], std::move(member));
  if (i < seatSprites.size() && !seatSprites[i].empty()) {
    if (auto* look = player.gameObject().GetComponentInChildren<engine::SpriteRenderer>(true)) look->sprite = seatSprites[i];
  }
  if (i < centerCollisions.size() && centerCollisions[i]) {
    centerCollisions[i]->Initialize(player);
  } else {
    engine::Log::Warning("seat {} has no goal zone", i);
  }
  if (i < scoreNetworkUIs.size() && scoreNetworkUIs[i]) {
    scoreNetworkUIs[i]->Initialize(player);
  } else {
    engine::Log::Warning("seat {} has no score label", i);
  }
}

void OnlineGameManager::RemovePlayer(PlayerControlNetwork& player) {
  auto found = std::find_if(playerControlNetworks.begin(), playerControlNetworks.end(),
                            [&player](const engine::Ref<PlayerControlNetwork>& p) { return p.Get() == &player; });
  if (found == playerControlNetworks.end()) return;
  playerControlNetworks.erase(found);
  // The other player went mid-match: nothing would ever end it, so it ends here.
  if (seated_ && !ended_ && !player.IsOwner() && !leaving_ && !net::NetworkManager::Of(app()).ShuttingDown()) {
    leaving_ = StartRoutine(BreakOff());
  }
}

engine::Routine OnlineGameManager::BreakOff() {
  // Not from inside the networking layer's own despawning.
  co_await engine::Wait::NextFrame();
  leaving_ = {};
  if (ended_) co_return;
  ended_ = true;
  engine::Log::Info("{}", kOtherPlayerLeft);
  LobbyGameManager* lobby = LobbyGameManager::Instance();
  if (lobby != nullptr && lobby->NeedsCleanup()) {
    lobby->OnGameEnd();
    lobby->ShowNotification(kOtherPlayerLeft);
    co_return;
  }
  net::NetworkManager::Of(app()).Shutdown(true);
  NotificationPopup::Notify(kOtherPlayerLeft);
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
  ended_ = true;
  const GameResource* resource = GameResource::Instance();
  const PlayerControlNetwork* loser = Loser();
  const bool isWin = !loser->IsOwner();
  StackUI* stack = StackUI::Instance();
  EndGamePopup* popup = stack != nullptr ? stack->Show<EndGamePopup>({}, false, true) : nullptr;
  if (popup == nullptr) {
    engine::Log::Error("the online match ended with no popup to tell it");
    co_return;
  }
  popup->Initialize(isWin);
  // Goals scored are what the other seat conceded.
  const int target = resource != nullptr ? resource->winScore : 0;
  int mine = 0;
  int theirs = 0;
  for (const engine::Ref<PlayerControlNetwork>& p : playerControlNetworks) {
    if (!p) continue;
    (p->IsOwner() ? theirs : mine) += target - p->Score();
  }
  popup->ShowScore(mine, theirs);
  onMatchEnded.Invoke(isWin);
}
