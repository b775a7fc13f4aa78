#pragma once

#include "game/core/Manager.h"

// Receives the transitions and lets them pass: the paddles read the game state themselves.
class PlayerController : public Manager {
  ENGINE_COMPONENT(PlayerController)
};
