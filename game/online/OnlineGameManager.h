#pragma once

#include <string>
#include <vector>

#include "engine/object/GameObject.h"
#include "engine/object/Ref.h"
#include "engine/routine/Routine.h"
#include "game/core/GameSession.h"
#include "game/lobby/Callback.h"
#include "game/online/PositionData.h"
#include "net/NetworkBehaviour.h"

class CenterCollisionNetwork;
class PlayerControlNetwork;
class ScoreNetworkUI;

// Runs one online match on each peer. It is placed in the match scene and goes live with the
// network game; it holds nothing replicated and makes no calls of its own. Each peer builds its
// own board and the host makes the one puck; it seats the paddles as they arrive, the first on
// seat 0, binds each seat's goal zone and score label, and ends the match on both peers once a player has
// conceded the target.
class OnlineGameManager : public net::NetworkBehaviour {
  ENGINE_COMPONENT(OnlineGameManager)

 public:
  // The running game's controller, found in the loaded scenes when none is kept.
  static OnlineGameManager* Instance();

  void Reflect(engine::Reflector& r) override;
  void Awake() override;
  void OnNetworkSpawn() override;
  void OnNetworkDespawn() override;

  int PlayerCount() const { return static_cast<int>(playerControlNetworks.size()); }
  bool CanPlay() const { return PlayerCount() > 1; }
  // Told once per match as the end popup opens on this peer: whether this player won.
  Callback<bool> onMatchEnded;

  // Seats the paddle by its place in the order of arrival on this peer.
  void AddPlayer(PlayerControlNetwork& player);
  // Its seat stays as it was bound.
  void RemovePlayer(PlayerControlNetwork& player);
  // Called as a player leaves the end popup; nothing to do yet.
  void OnExit() {}
  // This peer's board from the template, in place of any before it.
  void GenBoard(const std::string& boardTemplate);
  // Host: the one puck, in place of any before it, live on every peer.
  void GenBall();

  // Told to the player left alone at the table.
  static constexpr const char* kOtherPlayerLeft = "The other player has left the match.";

  // The paddle each player gets; empty: none is made (tests make their own).
  std::string playerTemplate;
  engine::Ref<engine::GameObject> board;
  engine::Ref<engine::GameObject> bg;
  std::string ballTemplate;
  engine::Ref<engine::GameObject> mainBall;
  // The paddles on this peer in the order they went live.
  std::vector<engine::Ref<PlayerControlNetwork>> playerControlNetworks;
  // One seat per arrival index, authored in the scene.
  std::vector<PositionData> positionDatas;
  // One goal zone per seat index, authored in the scene.
  std::vector<engine::Ref<CenterCollisionNetwork>> centerCollisions;
  // One score label per seat index, authored in the scene.
  std::vector<engine::Ref<ScoreNetworkUI>> scoreNetworkUIs;
  // The sprite of each seat's paddle, so the two players tell theirs apart at a glance.
  std::vector<std::string> seatSprites;

 private:
  engine::Routine WatchForTheEnd();
  engine::Routine SendAway(engine::Ref<PlayerControlNetwork> player);
  // The first paddle in the list with nothing left to concede.
  PlayerControlNetwork* Loser() const;

  // Back to the lobby, or the menu, with a notice, when the match breaks off undecided.
  engine::Routine BreakOff();

  engine::RoutineHandle watch_{};
  engine::RoutineHandle leaving_{};
  // Both seats have been taken in this match; it has been decided (or broken off).
  bool seated_ = false;
  bool ended_ = false;
  static inline SessionRef<OnlineGameManager> instance;
};
