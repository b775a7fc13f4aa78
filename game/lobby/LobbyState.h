#pragma once

#include <string>

// Shared lobby state; the values travel between peers and are fixed.
enum class LobbyState { Lobby = 1, CountDown = 2, InGame = 4 };

inline std::string ToString(LobbyState state) {
  switch (state) {
    case LobbyState::Lobby: return "Lobby";
    case LobbyState::CountDown: return "CountDown";
    case LobbyState::InGame: return "InGame";
  }
  return std::to_string(static_cast<int>(state));
}
