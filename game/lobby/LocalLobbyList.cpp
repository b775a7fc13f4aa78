/*
 * Swaps in a whole new lobby map, then notifies subscribers with the stored copy.
 */
#include "game/lobby/LocalLobbyList.h"

#include <utility>

void LocalLobbyList::SetCurrentLobbies(LobbyMap lobbies) {
  m_currentLobbies = std::move(lobbies);
  onLobbyListChange.Invoke(m_currentLobbies);
}

void LocalLobbyList::Clear() {
  SetCurrentLobbies({});
  // Set last, after subscribers received the empty map.
  QueryState.SetValue(LobbyQueryState::Fetched);
}
