#pragma once

#include <string>

// An emote shared with the lobby; the values travel between peers and are fixed.
enum class EmoteType { None = 0, Smile = 1, Frown = 2, Unamused = 3, Tongue = 4 };

inline std::string ToString(EmoteType emote) {
  switch (emote) {
    case EmoteType::None: return "None";
    case EmoteType::Smile: return "Smile";
    case EmoteType::Frown: return "Frown";
    case EmoteType::Unamused: return "Unamused";
    case EmoteType::Tongue: return "Tongue";
  }
  return std::to_string(static_cast<int>(emote));
}
