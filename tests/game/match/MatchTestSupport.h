#pragma once

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Resources.h"
#include "engine/assets/SceneLoader.h"
#include "engine/input/TouchScript.h"
#include "engine/object/SceneManager.h"
#include "engine/physics/Rigidbody2D.h"
#include "game/ads/Analytics.h"
#include "game/core/GameManager.h"
#include "game/core/Settings.h"
#include "game/frames/StackUI.h"
#include "game/match/Ball.h"
#include "game/match/Game.h"
#include "game/match/SubGame.h"
#include "support/GameTestSupport.h"

namespace gametest {

// The real game scene, started headless, with analytics recorded.
struct MatchApp : GameApp {
  MatchApp() {
    Analytics::SetBackend(analytics);
    engine::LoadBuildList(engine::SceneManager::Of(*app), engine::Resources::Of(*app), engine::ComponentRegistry::Of(*app));
    engine::SceneManager::Of(*app).LoadSceneNow(0);
    Frames(1);
  }
  ~MatchApp() { Analytics::SetBackend(nullptr); }

  void Start(Settings::GameMode mode, Settings::Difficulty difficulty = Settings::Difficulty::Easy) {
    // Straight into play, as the --mode flag does: the menu is put away first.
    if (StackUI* stack = StackUI::Instance()) stack->DismissAllFrames();
    Settings::SetGameMode(mode);
    Settings::SetDifficulty(difficulty);
    GameManager::Instance()->StartGame();
    Frames(1);
  }
  Game& game() { return *Game::Instance(); }
  SubGame& mode() { return *game().SubGame(); }
  Ball& ball() { return *game().ball; }
  // Puts the puck somewhere and lets physics take it from there.
  void PlacePuck(engine::Vector2 at, engine::Vector2 velocity = {}) {
    ball().transform().SetPosition({at.x, at.y, 0});
    ball().rigidbody->SetPosition(at);
    ball().rigidbody->SetVelocity(velocity);
  }

  std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
};

}  // namespace gametest
