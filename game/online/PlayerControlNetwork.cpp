#include "game/online/PlayerControlNetwork.h"

#include <algorithm>
#include <any>

#include "engine/assets/Reflect.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/loop/Application.h"
#include "engine/object/Transform.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventKey.h"
#include "game/core/GameResource.h"
#include "game/online/OnlineGameManager.h"

PlayerControlNetwork::PlayerControlNetwork() {
  RegisterHostRpc<engine::Vector2>(kSetTargetMoveServerRpc, "SetTargetMoveServerRpc",
                                   [this](engine::Vector2 v, const net::RpcParams&) { TakeMove(v); });
  RegisterHostRpc<engine::Vector2>(kSetTargetPointServerRpc, "SetTargetPointServerRpc",
                                   [this](engine::Vector2 v, const net::RpcParams&) { TakePoint(v); });
  RegisterEveryoneRpc<>(kOnResetRpc, "OnResetRpc", [this](const net::RpcParams&) { GoHome(); });
}

void PlayerControlNetwork::Reflect(engine::Reflector& r) {
  r.Field("rigidbody", rigidbody);
  r.Field("followSpeed", followSpeed);
  r.Field("camera", camera);
  r.Field("min", min);
  r.Field("max", max);
  r.Handler("OnReset", [this] { OnReset(); });
}

void PlayerControlNetwork::Awake() {
  if (!rigidbody) rigidbody = GetComponent<engine::Rigidbody2D>();
  if (!camera) camera = engine::Camera::Main(app());
}

void PlayerControlNetwork::OnNetworkSpawn() {
  // Written before anyone listens: the match target is where the count starts, not a goal.
  if (IsHost()) {
    const GameResource* resource = GameResource::Instance();
    SetScore(resource != nullptr ? resource->winScore : 7);
  }
  scoreListener_ = score.AddListener([this](const std::int32_t&, const std::int32_t&) { OnScoreChanged(); });
  if (OnlineGameManager* manager = OnlineGameManager::Instance()) {
    manager->AddPlayer(*this);
  } else {
    engine::Log::Warning("'{}' went live with no online match to join", gameObject().Name());
  }
}

void PlayerControlNetwork::OnNetworkDespawn() {
  if (OnlineGameManager* manager = OnlineGameManager::Instance()) manager->RemovePlayer(*this);
  score.RemoveListener(scoreListener_);
  scoreListener_ = 0;
}

void PlayerControlNetwork::Initialize(const ::PositionData& seat, std::shared_ptr<LocalPlayer> member) {
  localPlayer = std::move(member);
  positionData = seat;
  seated_ = true;
  if (IsOwner() && IsLocalPlayer()) SetTargetPointServerRpc(positionData.currentPoint);
  min = positionData.min;
  max = positionData.max;
}

void PlayerControlNetwork::SetTargetMoveServerRpc(engine::Vector2 value) { CallRpc(kSetTargetMoveServerRpc, value); }

void PlayerControlNetwork::SetTargetPointServerRpc(engine::Vector2 value) { CallRpc(kSetTargetPointServerRpc, value); }

void PlayerControlNetwork::OnResetRpc() { CallRpc(kOnResetRpc); }

void PlayerControlNetwork::TakeMove(engine::Vector2 value) {
  // Per axis, so a finger off the side still slides the paddle along the edge.
  SetMoveTarget({std::clamp(value.x, min.x, max.x), std::clamp(value.y, min.y, max.y)});
}

void PlayerControlNetwork::TakePoint(engine::Vector2 value) {
  // The home point is the seat's own and may lie outside the box; the paddle is put there now.
  SetMoveTarget(value);
  if (rigidbody) rigidbody->SetPosition(MoveTarget());
}

void PlayerControlNetwork::GoHome() {
  // The target stays: the paddle glides from home back to where its player last held it.
  transform().SetPosition({positionData.currentPoint.x, positionData.currentPoint.y, 0.0f});
  if (!rigidbody) return;
  rigidbody->SetPosition(positionData.currentPoint);
  rigidbody->SetVelocity({0.0f, 0.0f});
  rigidbody->SetAngularVelocity(0.0f);
}

void PlayerControlNetwork::RemoveScore() {
  if (!IsHost()) return;
  // The goal (and its effects) first, then the paddle goes home.
  SetScore(Score() - 1);
  OnResetRpc();
}

void PlayerControlNetwork::SetMoveTarget(engine::Vector2 value) {
  if (IsHost()) moveTarget.SetValue(value);
}

void PlayerControlNetwork::SetScore(std::int32_t value) {
  if (IsHost()) score.SetValue(value);
}

std::string PlayerControlNetwork::Name() const {
  return localPlayer ? localPlayer->DisplayName.Value().value_or(std::string()) : std::string();
}

bool PlayerControlNetwork::CanMove() const {
  const OnlineGameManager* manager = OnlineGameManager::Instance();
  return engine::Input::Of(app()).GetMouseButton(0) && manager != nullptr && manager->PlayerCount() >= 2 && Score() > 0;
}

void PlayerControlNetwork::OnScoreChanged() {
  onScoreChanged.Invoke();
  EventDispatcher::Instance().Dispatch(EventKey::GOAL, std::any(this));
}

void PlayerControlNetwork::Update() {
  Follow();
  // The game's own rule: a paddle sent away for want of a seat never steers, not even for the
  // frame it waits to go.
  if (!seated_ || !IsSpawned() || !IsOwner() || !IsLocalPlayer() || !CanMove()) return;
  if (!camera) camera = engine::Camera::Main(app());
  if (!camera) return;
  const engine::Vector2 screen = engine::Input::Of(app()).PrimaryPointerPosition();
  const engine::Vector3 world = camera->ScreenToWorldPoint({screen.x, screen.y, 0.0f});
  SetTargetMoveServerRpc({world.x, world.y});
}

void PlayerControlNetwork::Follow() {
  if (!rigidbody) return;
  const engine::Vector2 p = rigidbody->Position();
  const engine::Vector2 t = MoveTarget();
  // The physics step, not the frame: the pace is the same at any frame rate.
  const float step = followSpeed * time().fixedDeltaTime;
  engine::Vector2 next = t;
  if (!(p == t)) {
    const engine::Vector2 d = t - p;
    const float distance = d.Magnitude();
    if (!(step >= 0.0f && distance <= step)) next = p + d / distance * step;
  }
  rigidbody->MovePosition(next);
}
