/*
 * Moves the bot in physics steps: DoMove while CanMove allows it, otherwise a half-speed drift to
 * its home height at a sideways offset that an endless routine redraws once a second.
 */
#include "game/match/InsaneBotMove.h"

#include "engine/loop/Application.h"
#include "game/core/GameManager.h"

void InsaneBotMove::Start() {
  BotMove::Start();
  StartRoutine(RunOffset());
}

void InsaneBotMove::FixedUpdate() {
  if (GameManager::gameState != GameState::Playing) return;
  if (CanMove()) {
    DoMove();
    return;
  }
  StepToward({firstPos.x + offset, firstPos.y, transform().Position().z}, 0.5f * moveSpeed * time().fixedDeltaTime);
}

engine::Routine InsaneBotMove::RunOffset() {
  for (;;) {
    co_await engine::Wait::Seconds(1.0);
    offset = app().random().Range(-2.0f, 2.0f);
  }
}
