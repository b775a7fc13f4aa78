/*
 * Keeps the score of a match and ends it when a player reaches the winning score. Goals count only
 * in the Playing state; the win handlers leave that state, so a finished match takes no more
 * points.
 */
#include "game/match/SubGame.h"

#include "engine/log/Log.h"
#include "game/core/EventDispatcher.h"
#include "game/core/GameManager.h"
#include "game/core/GameResource.h"
#include "game/match/Game.h"
#include "game/match/GameLoader.h"

int32_t SubGame::WinScore() {
  GameResource* catalogue = GameResource::Instance();
  return catalogue != nullptr ? catalogue->winScore : 7;
}

void SubGame::StartGame(Game& g) {
  // Set before GenLevel, which reaches the loader through it and builds no board without it.
  game = &g;
  GenLevel();
  p1Score = 0;
  p2Score = 0;
}

void SubGame::AddScoreP1() {
  if (GameManager::gameState != GameState::Playing) return;
  ++p1Score;
  EventDispatcher::Instance().Dispatch(EventKey::GOAL, int32_t{1});
  Check();
}

void SubGame::AddScoreP2() {
  if (GameManager::gameState != GameState::Playing) return;
  ++p2Score;
  EventDispatcher::Instance().Dispatch(EventKey::GOAL, int32_t{2});
  Check();
}

void SubGame::Check() {
  // Reached after a single point, so with a winning score of 7 the step from 6 to 7 ends the
  // match.
  if (p1Score >= WinScore()) P1Win();
  if (p2Score >= WinScore()) P2Win();
}

void SubGame::OnReset() {
  p1Score = 0;
  p2Score = 0;
}

void SubGame::Revive() { p2Score = 0; }

void SubGame::GenLevel() {
  if (game && game->gameLoader) game->gameLoader->GenBoard();
}

void SubGame::P1Win() {
  engine::Log::Info("p1 win");
  GameManager::gameState = GameState::None;
}

void SubGame::P2Win() {
  engine::Log::Info("p2 win");
  GameManager::gameState = GameState::None;
}
