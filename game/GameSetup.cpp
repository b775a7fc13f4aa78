#include "game/GameSetup.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/loop/Application.h"
#include "engine/ui/UIEventSystem.h"
#include "game/core/CoreComponents.h"
#include "game/core/EventDispatcher.h"
#include "game/core/GameHost.h"
#include "game/core/GameManager.h"
#include "game/core/Settings.h"
#include "game/feedback/FeedbackComponents.h"
#include "game/frames/FrameComponents.h"
#include "game/hud/HudComponents.h"
#include "game/match/MatchComponents.h"
#include "game/menus/MenuComponents.h"
#include "game/shop/ShopComponents.h"
#include "game/skins/SkinComponents.h"

void InstallGame(engine::Application& app) {
  GameHost::Attach(app);
  GameManager::gameState = GameState::None;
  Settings::ResetChoices();
  EventDispatcher::Instance().Clear();
  engine::RegisterEngineComponents(app.Registry());
  RegisterCoreComponents(app.Registry());
  RegisterFeedbackComponents(app.Registry());
  RegisterFrameComponents(app.Registry());
  RegisterMatchComponents(app.Registry());
  RegisterSkinComponents(app.Registry());
  RegisterHudComponents(app.Registry());
  RegisterMenuComponents(app.Registry());
  RegisterShopComponents(app.Registry());
  // Systems are made here, before the loop runs them: one added mid-frame would be missed.
  engine::UIEventSystem::Of(app);
  engine::Input::Of(app);
  engine::PhysicsSystem::Get(app);
}
