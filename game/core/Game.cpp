/*
 * Finds the match controller through the central GameManager, has the game resources initialized
 * in Awake, and opens the menu popup in Start.
 */
#include "game/core/Game.h"

#include "game/core/GameManager.h"
#include "game/core/GameResource.h"
#include "game/ui/StackUI.h"

Game* Game::Instance() {
  // An empty reference triggers a new lookup on each call, so a failed search is not remembered.
  if (!instance) {
    GameManager* controller = GameManager::Instance();
    if (controller != nullptr) instance = controller->GetManager<Game>();
  }
  return instance.Get();
}

void Game::Awake() {
  if (GameResource* resource = GameResource::Instance()) resource->Initialize();
}

void Game::Start() {
  StackUI* stack = StackUI::Instance();
  if (stack == nullptr) {
    engine::Log::Error("Game: the scene has no popup stack to show the menu on");
    return;
  }
  stack->Show("MenuPopup", {}, false, true);
}
