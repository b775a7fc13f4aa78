#pragma once

#include <string>

// Where a member is in the online flow; the values travel between peers and are fixed.
enum class PlayerStatus { None = 0, Connecting = 1, Lobby = 2, Ready = 4, InGame = 8, Menu = 16 };

inline std::string ToString(PlayerStatus status) {
  switch (status) {
    case PlayerStatus::None: return "None";
    case PlayerStatus::Connecting: return "Connecting";
    case PlayerStatus::Lobby: return "Lobby";
    case PlayerStatus::Ready: return "Ready";
    case PlayerStatus::InGame: return "InGame";
    case PlayerStatus::Menu: return "Menu";
  }
  return std::to_string(static_cast<int>(status));
}
