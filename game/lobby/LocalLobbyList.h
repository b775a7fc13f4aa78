#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "game/lobby/Callback.h"
#include "game/lobby/CallbackValue.h"
#include "game/lobby/LobbyQueryState.h"
#include "game/lobby/LocalLobby.h"

// The lobbies of the last query, for browsing; replaced wholesale on every query.
class LocalLobbyList {
 public:
  // By lobby id, in the order the service listed them.
  using LobbyMap = nlohmann::ordered_map<std::string, std::shared_ptr<LocalLobby>>;

  CallbackValue<LobbyQueryState> QueryState{LobbyQueryState::Empty};
  Callback<const LobbyMap&> onLobbyListChange;

  const LobbyMap& CurrentLobbies() const { return m_currentLobbies; }
  // Always notifies: a new query result is news even when it looks the same.
  void SetCurrentLobbies(LobbyMap lobbies);

  void Clear();

 private:
  LobbyMap m_currentLobbies;
};
