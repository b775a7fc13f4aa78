#pragma once

#include <string>

// Colour tag of a lobby; the values travel between peers and are fixed.
enum class LobbyColor { None = 0, Orange = 1, Green = 2, Blue = 3 };

inline std::string ToString(LobbyColor color) {
  switch (color) {
    case LobbyColor::None: return "None";
    case LobbyColor::Orange: return "Orange";
    case LobbyColor::Green: return "Green";
    case LobbyColor::Blue: return "Blue";
  }
  return std::to_string(static_cast<int>(color));
}
