/*
 * Replaces BotMove's walk home with KeepClear, so an idle bot moves only to satisfy its bounds and
 * the traps.
 */
#include "game/match/EasyBotMove.h"

#include "game/core/GameManager.h"

void EasyBotMove::FixedUpdate() {
  if (GameManager::gameState != GameState::Playing) return;
  if (CanMove()) {
    DoMove();
  } else {
    KeepClear();
  }
}
