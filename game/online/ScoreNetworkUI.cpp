#include "game/online/ScoreNetworkUI.h"

#include <string>

#include "engine/assets/Reflect.h"
#include "game/core/GameResource.h"
#include "game/online/PlayerControlNetwork.h"

void ScoreNetworkUI::Reflect(engine::Reflector& r) { r.Field("score", score); }

void ScoreNetworkUI::Initialize(PlayerControlNetwork& player) {
  if (PlayerControlNetwork* before = playerControlNetwork.Get()) before->onScoreChanged.Unsubscribe(listener_);
  playerControlNetwork = engine::Ref<PlayerControlNetwork>(&player);
  Refresh();
  listener_ = player.onScoreChanged.Subscribe([this] { OnScoreChanged(); });
}

void ScoreNetworkUI::OnDestroy() {
  // The paddle may outlive the label; it must not call a label that is gone.
  if (PlayerControlNetwork* player = playerControlNetwork.Get()) player->onScoreChanged.Unsubscribe(listener_);
}

void ScoreNetworkUI::Refresh() {
  PlayerControlNetwork* player = playerControlNetwork.Get();
  if (!score || player == nullptr) return;
  const GameResource* resource = GameResource::Instance();
  const int target = resource != nullptr ? resource->winScore : 7;
  // Counted up from what the seat may still concede: 0 at the start, the target once it lost.
  score->text = std::to_string(target - player->Score());
}
