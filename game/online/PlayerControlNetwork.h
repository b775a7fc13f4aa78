#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/math/Vector2.h"
#include "engine/object/Ref.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Camera.h"
#include "game/lobby/Callback.h"
#include "game/lobby/LocalPlayer.h"
#include "game/online/PositionData.h"
#include "net/NetworkBehaviour.h"
#include "net/NetworkVariable.h"

// One player's paddle in an online match, on every peer. The host alone writes where it is
// headed and how many goals its player may still concede; the owner asks the host to move the
// target while its finger is down, and every peer glides its own copy toward the target. No
// prediction: the owner's paddle moves once the host's answer is back.
class PlayerControlNetwork : public net::NetworkBehaviour {
  ENGINE_COMPONENT(PlayerControlNetwork)

 public:
  // Call ids on the wire; fixed once chosen.
  // SetTargetMoveServerRpc: owner -> host, reliable, f32 x, f32 y (8 bytes); clamped into the box.
  static constexpr std::uint32_t kSetTargetMoveServerRpc = 1631145334u;
  // SetTargetPointServerRpc: owner -> host, reliable, f32 x, f32 y (8 bytes); taken as it is.
  static constexpr std::uint32_t kSetTargetPointServerRpc = 4090229490u;
  // OnResetRpc: anyone -> every peer, the caller too, reliable, no payload.
  static constexpr std::uint32_t kOnResetRpc = 4120540148u;

  PlayerControlNetwork();

  void Reflect(engine::Reflector& r) override;
  void Awake() override;
  void Update() override;
  void OnNetworkSpawn() override;
  void OnNetworkDespawn() override;

  // Binds the paddle to its seat and its lobby member (none without a lobby).
  void Initialize(const ::PositionData& seat, std::shared_ptr<LocalPlayer> member);

  void SetTargetMoveServerRpc(engine::Vector2 value);
  void SetTargetPointServerRpc(engine::Vector2 value);
  void OnResetRpc();
  // Host: one goal conceded, then the paddle goes home on every peer.
  void RemoveScore();
  void OnReset() { OnResetRpc(); }

  engine::Vector2 MoveTarget() const { return moveTarget.Value(); }
  // Host only; a client's write is ignored.
  void SetMoveTarget(engine::Vector2 value);
  std::int32_t Score() const { return score.Value(); }
  // Host only; a client's write is ignored.
  void SetScore(std::int32_t value);
  std::string Name() const;
  bool End() const { return Score() <= 0; }
  // The finger is down, both players are in and this one has not lost yet.
  bool CanMove() const;
  const ::PositionData& PositionData() const { return positionData; }
  // Initialize has given the paddle a seat on this peer.
  bool HasSeat() const { return seated_; }

  // Told after every change of the score, before the goal event goes out.
  Callback<> onScoreChanged;
  engine::Ref<engine::Rigidbody2D> rigidbody;
  float followSpeed = 10.0f;
  engine::Ref<engine::Camera> camera;
  engine::Vector2 min;
  engine::Vector2 max;
  std::shared_ptr<LocalPlayer> localPlayer;
  // Wire index 0: f32 x, f32 y. Index 1: i32 as u32. Both written by the host only.
  net::NetworkVariable<engine::Vector2> moveTarget{this, engine::Vector2{0.0f, 0.0f}};
  net::NetworkVariable<std::int32_t> score{this, 0};
  ::PositionData positionData;

 private:
  void TakeMove(engine::Vector2 value);
  void TakePoint(engine::Vector2 value);
  void GoHome();
  void OnScoreChanged();
  void Follow();

  int scoreListener_ = 0;
  bool seated_ = false;
};
