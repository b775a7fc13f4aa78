/*
 * Names the stages of a lobby query and turns them into text.
 */
#pragma once

#include <string>

// Progress of the lobby query.
enum class LobbyQueryState { Empty = 0, Fetching = 1, Error = 2, Fetched = 3 };

inline std::string ToString(LobbyQueryState state) {
  switch (state) {
    case LobbyQueryState::Empty: return "Empty";
    case LobbyQueryState::Fetching: return "Fetching";
    case LobbyQueryState::Error: return "Error";
    case LobbyQueryState::Fetched: return "Fetched";
  }
  // Reached for values outside the enumerators: a cast 7 gives "7".
  return std::to_string(static_cast<int>(state));
}
