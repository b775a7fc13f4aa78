/*
 * Holds the pieces of a match and the mode object that runs it. StartGame drops the previous mode,
 * checks that the templates exist, puts the mode chosen in the settings on a new object, starts it
 * and then fetches a bot. If a piece is missing, Abandon clears what was built and the menu
 * returns a frame later. Reset and revive send the pieces home before the mode acts.
 */
#include "game/match/Game.h"

#include "engine/assets/Reflect.h"
#include "engine/assets/Resources.h"
#include "engine/log/Log.h"
#include "engine/loop/Application.h"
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
  // Looked up again whenever the reference is empty; the result is still null while there is no
  // controller to ask.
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
  subGameHost.Reset();
  subGame.Reset();
  // Checked before the new host is created, so a failure here leaves no half-built mode.
  if (std::string missing = MissingPiece(); !missing.empty()) {
    engine::Log::Error("Game: no match can start: {}; back to the menu", missing);
    Abandon();
    return;
  }
  engine::GameObject& host = scene().CreateObject("SubGame");
  subGameHost = host;
  switch (Settings::gameMode) {
    case Settings::GameMode::OnePlayer: subGame = &host.AddComponent<OnePlayerMode>(); break;
    case Settings::GameMode::TwoPlayer: subGame = &host.AddComponent<TwoPlayerMode>(); break;
    case Settings::GameMode::Challenge: subGame = &host.AddComponent<ChallengeMode>(); break;
  }
  if (subGame) subGame->StartGame(*this);
  // The bot comes after the mode has started. MissingPiece has already ruled out a null
  // gameLoader, so the test below may dereference it.
  GenBot();
  // A template that is there but does not build has been reported by the loader already.
  if (!gameLoader->board || !p2) Abandon();
}

// Returns the first problem found as text for the log, or an empty string when nothing is missing.
// Every listed board must exist, but only the one bot that BotIndex picks.
std::string Game::MissingPiece() {
  if (!gameLoader) return "the scene has no GameLoader";
  engine::Resources& resources = engine::Resources::Of(app());
  if (!resources.Exists("GameResource")) return "the catalogue GameResource.json is missing";
  GameResource* catalogue = GameResource::Instance();
  if (catalogue == nullptr) return "the catalogue GameResource.json cannot be read";
  if (catalogue->boards.empty()) return "the catalogue lists no boards";
  for (const std::string& board : catalogue->boards) {
    if (!resources.Exists(board)) return "the board template '" + board + "' is missing";
  }
  const std::vector<std::string>& bots = catalogue->bots;
  int bot = GameLoader::BotIndex(static_cast<int>(bots.size()));
  if (bot < 0) return "the catalogue lists no bots";
  if (!resources.Exists(bots[static_cast<std::size_t>(bot)])) {
    return "the bot template '" + bots[static_cast<std::size_t>(bot)] + "' is missing";
  }
  return {};
}

// Works from any stage of a failed start: each piece is destroyed only if present, and its
// reference is then cleared.
void Game::Abandon() {
  if (subGameHost) engine::Destroy(*subGameHost);
  subGameHost.Reset();
  subGame.Reset();
  if (p2) engine::Destroy(p2->gameObject());
  p2.Reset();
  if (gameLoader && gameLoader->board) engine::Destroy(*gameLoader->board);
  if (gameLoader) gameLoader->board.Reset();
  StartRoutine(BackToMenu());
}

engine::Routine Game::BackToMenu() {
  // The controller sets Playing after this manager has started the match.
  co_await engine::Wait::NextFrame();
  GameManager::gameState = GameState::None;
  if (StackUI* stack = StackUI::Instance()) stack->Show("MenuPopup", {}, false, true);
}

// The old bot goes first, so p2 is null when there is no loader; StartGame takes a null p2 as a
// failed start.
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

// The mode acts after the pieces are home, as it may rebuild the board around them. Playing is set
// before RESET goes out, so listeners find the match already running.
void Game::OnReset() {
  ResetPieces();
  if (subGame) subGame->OnReset();
  GameManager::gameState = GameState::Playing;
  EventDispatcher::Instance().Dispatch(EventKey::RESET);
}

// Same order as OnReset, but the mode gets Revive in place of OnReset.
void Game::OnRevive() {
  ResetPieces();
  if (subGame) subGame->Revive();
  GameManager::gameState = GameState::Playing;
  EventDispatcher::Instance().Dispatch(EventKey::RESET);
}
