#include "game/match/EasyBotMove.h"

#include "game/core/GameManager.h"

void EasyBotMove::Update() {
  if (GameManager::gameState == GameState::Playing && CanMove()) DoMove();
}
