#pragma once

#include "engine/object/Ref.h"
#include "game/core/GameSession.h"
#include "game/core/Manager.h"

// A manager slot for the interface; the screens do their own work.
class UIManager : public Manager {
  ENGINE_COMPONENT(UIManager)

 public:
  void Awake() override { instance = this; }
  static UIManager* Instance() { return instance.Get(); }

 private:
  static inline SessionRef<UIManager> instance;
};
