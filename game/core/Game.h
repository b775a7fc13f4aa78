#pragma once

#include "engine/object/Ref.h"
#include "game/core/Manager.h"

// The match controller, and the one manager that does real work. At start-up it makes sure a
// puck and a paddle skin are in use and opens the main menu.
class Game : public Manager {
  ENGINE_COMPONENT(Game)

 public:
  // The cached controller, else the central controller's first Game manager (cached).
  static Game* Instance();

  void Awake() override;
  void Start() override;

 private:
  static inline engine::Ref<Game> instance;
};
