/*
 * Adds the core's manager and player controller types to the registry it is given; it keeps no
 * state of its own.
 */
#include "game/core/CoreComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "game/core/GameManager.h"
#include "game/core/PlayerController.h"
#include "game/core/PlayerManager.h"
#include "game/core/UIManager.h"

void RegisterCoreComponents(engine::ComponentRegistry& registry) {
  registry.Register<GameManager>();
  registry.Register<UIManager>();
  registry.Register<PlayerManager>();
  registry.Register<PlayerController>();
}
