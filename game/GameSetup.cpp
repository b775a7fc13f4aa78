#include "game/GameSetup.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/loop/Application.h"
#include "game/core/CoreComponents.h"
#include "game/core/EventDispatcher.h"
#include "game/core/GameHost.h"
#include "game/core/GameManager.h"
#include "game/core/Settings.h"
#include "game/ui/UiComponents.h"

void InstallGame(engine::Application& app) {
  GameHost::Attach(app);
  GameManager::gameState = GameState::None;
  Settings::ResetChoices();
  EventDispatcher::Instance().Clear();
  engine::RegisterEngineComponents(app.Registry());
  RegisterCoreComponents(app.Registry());
  RegisterUiComponents(app.Registry());
}
