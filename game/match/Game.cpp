#include "game/match/Game.h"

#include "engine/assets/Reflect.h"
#include "engine/object/Scene.h"
#include "game/ads/AdsCenter.h"
#include "game/core/EventDispatcher.h"
#include "game/core/GameManager.h"
#include "game/core/GameResource.h"
#include "game/core/Settings.h"
#include "game/feedback/Vibration.h"
#include "game/frames/StackUI.h"
#include "game/match/Ball.h"
#include "game/match/BaseMove.h"
#include "game/match/ChallengeMode.h"
#include "game/match/GameLoader.h"
#include "game/match/OnePlayerMode.h"
#include "game/match/TwoPlayerMode.h"

Game* Game::Instance() {
  if (!instance) {
    GameManager* controller = GameManager::Instance();
    if (controller != nullptr) instance = controller->GetManager<Game>();
  }
  return instance.Get();
}

void Game::Reflect(engine::Reflector& r) {
  r.Field("gameLoader", gameLoader);
  r.Field("ball", ball);
  r.Field("p1", p1);
}

void Game::Awake() {
  if (GameResource* resource = GameResource::Instance()) resource->Initialize();
}

void Game::Start() {
  Vibration::Init();
  StackUI* stack = StackUI::Instance();
  if (stack == nullptr) {
    engine::Log::Error("Game: the scene has no popup stack to show the menu on");
    return;
  }
  stack->Show("MenuPopup", {}, false, true);
  AdsCenter::ShowBanner("top");
}

void Game::StartGame() {
  // Every match asks again: the banner may have failed to load at start-up or been closed.
  AdsCenter::ShowBanner("top");
  if (subGameHost) engine::Destroy(*subGameHost);
  engine::GameObject& host = scene().CreateObject("SubGame");
  subGameHost = host;
  switch (Settings::gameMode) {
    case Settings::GameMode::OnePlayer: subGame = &host.AddComponent<OnePlayerMode>(); break;
    case Settings::GameMode::TwoPlayer: subGame = &host.AddComponent<TwoPlayerMode>(); break;
    case Settings::GameMode::Challenge: subGame = &host.AddComponent<ChallengeMode>(); break;
  }
  if (subGame) subGame->StartGame(*this);
  GenBot();
}

void Game::GenBot() {
  if (p2) engine::Destroy(p2->gameObject());
  p2.Reset();
  if (gameLoader) p2 = gameLoader->GetBot();
}

void Game::ResetPieces() {
  if (ball) ball->OnReset();
  if (p1) p1->OnReset();
  if (p2) p2->OnReset();
}

void Game::OnReset() {
  ResetPieces();
  if (subGame) subGame->OnReset();
  GameManager::gameState = GameState::Playing;
  EventDispatcher::Instance().Dispatch(EventKey::RESET);
}

void Game::OnRevive() {
  ResetPieces();
  if (subGame) subGame->Revive();
  GameManager::gameState = GameState::Playing;
  EventDispatcher::Instance().Dispatch(EventKey::RESET);
}
