#include "game/online/CenterCollisionNetwork.h"

#include "engine/assets/Reflect.h"
#include "engine/object/GameObject.h"
#include "game/core/Settings.h"
#include "game/feedback/SoundManager.h"
#include "game/match/CameraController.h"
#include "game/online/BallNetwork.h"
#include "game/online/OnlineGameManager.h"
#include "game/online/PlayerControlNetwork.h"

void CenterCollisionNetwork::Reflect(engine::Reflector& r) {
  r.Field("particle", particle);
  r.Field("name", name);
}

void CenterCollisionNetwork::Initialize(PlayerControlNetwork& player) {
  if (PlayerControlNetwork* before = playerControlNetwork.Get()) before->onScoreChanged.Unsubscribe(listener_);
  playerControlNetwork = engine::Ref<PlayerControlNetwork>(&player);
  listener_ = player.onScoreChanged.Subscribe([this] { OnScoreChanged(); });
  if (name) name->text = player.Name();
}

void CenterCollisionNetwork::OnDestroy() {
  if (PlayerControlNetwork* player = playerControlNetwork.Get()) player->onScoreChanged.Unsubscribe(listener_);
}

void CenterCollisionNetwork::OnTriggerEnter2D(engine::Collider2D& other) {
  PlayerControlNetwork* player = playerControlNetwork.Get();
  if (!IsHost() || player == nullptr || !other.gameObject().CompareTag("Ball")) return;
  // A decided match takes no more goals: the puck may still roll while the end popups open, and
  // a goal then would leave the peers showing different final scores.
  if (const OnlineGameManager* match = OnlineGameManager::Instance()) {
    for (const engine::Ref<PlayerControlNetwork>& seat : match->playerControlNetworks) {
      if (seat && seat->End()) return;
    }
  }
  player->RemoveScore();
  // The seat that conceded is served the puck at its own spot.
  const engine::Vector2 serve = player->PositionData().ballPoint;
  if (auto* ball = other.gameObject().GetComponent<BallNetwork>()) ball->ResetPosition({serve.x, serve.y, 0.0f});
}

void CenterCollisionNetwork::OnScoreChanged() {
  if (particle) particle->Play();
  if (SoundManager* sounds = SoundManager::Instance()) sounds->PlayGoal();
  if (CameraController* camera = CameraController::Instance()) camera->Shark(1.0f);
  Settings::PopVibrate();
}
