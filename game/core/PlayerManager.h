#pragma once

#include "engine/object/Ref.h"
#include "game/core/GameSession.h"
#include "game/core/Manager.h"

// A manager slot for the players; the paddles do their own work.
class PlayerManager : public Manager {
  ENGINE_COMPONENT(PlayerManager)

 public:
  void Awake() override { instance = this; }
  static PlayerManager* Instance() { return instance.Get(); }

 private:
  static inline SessionRef<PlayerManager> instance;
};
