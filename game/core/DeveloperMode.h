#pragma once

#include "game/core/GameSession.h"

// Switches only a developer should reach (the no-ads switch), shown when the game was started
// with --dev; a release player never sees them.
class DeveloperMode {
 public:
  static bool Enabled() { return Box().enabled; }
  static void SetEnabled(bool enabled) { Box().enabled = enabled; }

 private:
  struct State {
    bool enabled = false;
  };
  static State& Box() { return GameSession::Current().Get<State>(); }
};
