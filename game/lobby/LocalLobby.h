#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/lobby/Callback.h"
#include "game/lobby/CallbackValue.h"
#include "game/lobby/LobbyColor.h"
#include "game/lobby/LobbyState.h"
#include "game/lobby/LocalPlayer.h"
#include "game/lobby/ServerAddress.h"

// The lobby the local player is in, mirrored locally. It holds no service calls: the lobby client
// writes remote changes in, the online flow writes local intentions, and screens subscribe.
class LocalLobby {
 public:
  Callback<const std::shared_ptr<LocalPlayer>&> onUserJoined;
  // The index the member had.
  Callback<int> onUserLeft;
  // The number of members who are Ready.
  Callback<int> onUserReadyChange;

  CallbackValue<std::string> LobbyID;
  CallbackValue<std::string> LobbyCode;
  CallbackValue<std::string> RelayCode;
  CallbackValue<ServerAddress> RelayServer;
  CallbackValue<std::string> LobbyName;
  CallbackValue<std::string> HostID;
  // Starts at 0, which names no state, until the lobby's shared state is first read.
  CallbackValue<LobbyState> LocalLobbyState;
  CallbackValue<bool> Locked;
  CallbackValue<bool> HasPassword;
  CallbackValue<bool> Private;
  CallbackValue<int> AvailableSlots;
  CallbackValue<int> MaxPlayerCount;
  CallbackValue<LobbyColor> LocalLobbyColor{LobbyColor::None};
  // File-time form: 100-nanosecond intervals since 1601-01-01 00:00 UTC.
  CallbackValue<std::int64_t> LastUpdated;

  LocalLobby();
  ~LocalLobby();
  LocalLobby(const LocalLobby&) = delete;
  LocalLobby& operator=(const LocalLobby&) = delete;

  int PlayerCount() const { return static_cast<int>(m_LocalPlayers.size()); }
  const std::vector<std::shared_ptr<LocalPlayer>>& LocalPlayers() const { return m_LocalPlayers; }

  // None at or beyond PlayerCount.
  std::shared_ptr<LocalPlayer> GetLocalPlayer(int index) const;
  void AddPlayer(int index, const std::shared_ptr<LocalPlayer>& user);
  void RemovePlayer(int playerIndex);
  void ResetLobby();

  std::string ToString() const;

 private:
  void OnHostChanged(const std::optional<std::string>& newHost);
  void OnUserChangedStatus();

  std::vector<std::shared_ptr<LocalPlayer>> m_LocalPlayers;
  // Beside m_LocalPlayers, entry for entry: how to detach each member's status handler.
  std::vector<Callback<const PlayerStatus&>::Token> statusTokens_;
  Callback<const std::optional<std::string>&>::Token hostToken_ = 0;
  // Members may outlive the lobby with its handler still attached (a reset leaves it so); the
  // handler checks this first.
  std::shared_ptr<LocalLobby*> self_;
};
