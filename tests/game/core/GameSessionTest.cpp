// Two games in one process, as a host and a client will be: each application keeps its own
// controller state, bus, menu choices, catalogue, ad core, scene singletons and layer names.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Resources.h"
#include "engine/assets/SceneLoader.h"
#include "engine/object/SceneManager.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/ads/Media.h"
#include "game/core/GameManager.h"
#include "game/core/GameResource.h"
#include "game/core/Settings.h"
#include "game/frames/StackUI.h"
#include "game/match/Ball.h"
#include "game/match/ChallengeMode.h"
#include "game/match/Game.h"
#include "game/match/OnePlayerMode.h"
#include "support/GameTestSupport.h"

namespace {

// One complete game with its own application. The static accessors act on whichever application is
// current, so a test must call Use before it touches them and again each time it turns to the
// other game.
struct Game2 : gametest::GameApp {
  // Everything set up here belongs to this game, whichever ran last.
  engine::Application& Use() {
    app->MakeCurrent();
    return *app;
  }
  void StartScene() {
    engine::Application& a = Use();
    // A failed ASSERT ends only this helper; the calling test goes on.
    ASSERT_TRUE(engine::LoadBuildList(engine::SceneManager::Of(a), engine::Resources::Of(a),
                                      engine::ComponentRegistry::Of(a)));
    ASSERT_TRUE(engine::SceneManager::Of(a).LoadSceneNow(0));
  }
  void StartMatch(Settings::GameMode mode, Settings::Difficulty difficulty) {
    Use();
    // Mode and difficulty have to be in place before StartGame, which picks the kind of match from
    // them.
    Settings::gameMode = mode;
    Settings::difficulty = difficulty;
    GameManager* controller = GameManager::Instance();
    ASSERT_NE(controller, nullptr);
    controller->StartGame();
  }
};

TEST(GameSession, TwoGamesRunFrameByFrameInTurnWithoutSharingAThing) {
  Game2 host;
  Game2 client;
  host.StartScene();
  client.StartScene();
  host.StartMatch(Settings::GameMode::OnePlayer, Settings::Difficulty::Hard);
  client.StartMatch(Settings::GameMode::Challenge, Settings::Difficulty::Easy);

  host.Use();
  // Held by pointer so that each log can be destroyed at a chosen moment, while its own game is
  // current.
  auto hostEvents = std::make_unique<gametest::EventLog>(std::vector<EventKey>{EventKey::OnCoinChanged});
  GameManager* hostController = GameManager::Instance();
  Game* hostGame = Game::Instance();
  GameResource* hostCatalogue = GameResource::Instance();
  StackUI* hostStack = StackUI::Instance();
  client.Use();
  auto clientEvents = std::make_unique<gametest::EventLog>(std::vector<EventKey>{EventKey::OnCoinChanged});

  // The client pauses; the host plays on. Frames alternate, as two peers in one test would.
  GameManager::gameState = GameState::Pause;
  // The client is still current here, so this is its puck, and the position is taken while the
  // game is paused.
  ASSERT_NE(Game::Instance()->ball, nullptr);
  engine::Vector3 clientPuck = Game::Instance()->ball->transform().Position();
  host.Use();
  engine::Vector3 hostPuck = Game::Instance()->ball->transform().Position();
  for (int i = 0; i < 240; ++i) {
    // No Use comes before either Step: an application has to make its own state current while it
    // runs a frame.
    host.app->Step();
    client.app->Step();
  }

  host.Use();
  EXPECT_EQ(GameManager::gameState, GameState::Playing);
  EXPECT_EQ(Settings::gameMode, Settings::GameMode::OnePlayer);
  EXPECT_EQ(Settings::difficulty, Settings::Difficulty::Hard);
  EXPECT_NE(dynamic_cast<OnePlayerMode*>(Game::Instance()->SubGame()), nullptr);
  EXPECT_NE(Game::Instance()->ball->transform().Position(), hostPuck) << "the host's puck is in play";
  // Two marks left in the host, five coins and an empty ad entry, which the client is then
  // searched for.
  Settings::AddCoin(5);
  Media::adss().push_back(nullptr);

  client.Use();
  EXPECT_EQ(GameManager::gameState, GameState::Pause);
  EXPECT_EQ(Settings::gameMode, Settings::GameMode::Challenge);
  EXPECT_EQ(Settings::difficulty, Settings::Difficulty::Easy);
  EXPECT_NE(dynamic_cast<ChallengeMode*>(Game::Instance()->SubGame()), nullptr);
  EXPECT_EQ(Game::Instance()->ball->transform().Position(), clientPuck) << "the paused client's puck stayed";
  // The client is current now, so these accessors must return other objects than the ones noted
  // for the host.
  EXPECT_NE(GameManager::Instance(), hostController);
  EXPECT_NE(Game::Instance(), hostGame);
  EXPECT_NE(GameResource::Instance(), hostCatalogue);
  EXPECT_NE(StackUI::Instance(), hostStack);
  EXPECT_EQ(Settings::Coin(), 0) << "coins live in each game's own store";
  EXPECT_EQ(std::count(Media::adss().begin(), Media::adss().end(), nullptr), 0) << "each game has its own ad core";
  // A log keeps its own entries, so the host's count can be read while the client is current.
  EXPECT_EQ(hostEvents->Count(EventKey::OnCoinChanged), 1);
  EXPECT_EQ(clientEvents->Count(EventKey::OnCoinChanged), 0) << "the host's bus reached the client";

  // Layer names are each application's own.
  engine::LayerMatrix renamed = engine::PhysicsSystem::Get(*client.app).Layers();
  renamed.SetName(9, "ClientOnly");
  engine::PhysicsSystem::Get(*client.app).SetLayers(renamed);
  EXPECT_EQ(engine::LayerMask::NameToLayer("ClientOnly"), 9);
  host.Use();
  // -1 is the answer for a name that the current application does not know.
  EXPECT_EQ(engine::LayerMask::NameToLayer("ClientOnly"), -1);

  // Each log leaves its own game's bus.
  client.Use();
  clientEvents.reset();
  host.Use();
  hostEvents.reset();
}

TEST(GameSession, ATornDownGameLeavesTheOtherRunning) {
  auto first = std::make_unique<Game2>();
  Game2 second;
  first->StartScene();
  second.StartScene();
  // Leaves the second game current and playing before the first is destroyed.
  second.StartMatch(Settings::GameMode::TwoPlayer, Settings::Difficulty::Easy);
  // Makes the first game current so that it is the current application that gets destroyed, the
  // case in which the accessors could be left without a target.
  first->Use();
  first.reset();  // its scenes close with their hooks reaching their own game

  // The game still alive runs on, the facades reaching it at once.
  EXPECT_EQ(engine::Application::Current(), second.app.get());
  EXPECT_EQ(GameManager::gameState, GameState::Playing);
  second.Frames(30);
  EXPECT_EQ(GameManager::gameState, GameState::Playing);
  EXPECT_EQ(Settings::gameMode, Settings::GameMode::TwoPlayer);
  // The match has to survive the 30 frames too, not just the state and the chosen mode.
  ASSERT_NE(Game::Instance(), nullptr);
  EXPECT_NE(Game::Instance()->SubGame(), nullptr);
}

}  // namespace
