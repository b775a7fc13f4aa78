#include "game/match/InsaneBotMove.h"

#include "engine/loop/Application.h"
#include "game/core/GameManager.h"

void InsaneBotMove::Start() {
  BotMove::Start();
  StartRoutine(RunOffset());
}

void InsaneBotMove::Update() {
  if (GameManager::gameState != GameState::Playing) return;
  if (CanMove()) {
    DoMove();
    return;
  }
  // The wait uses the frame's length, not the physics step, so it drifts at frame pace.
  StepToward({firstPos.x + offset, firstPos.y, transform().Position().z}, 0.5f * moveSpeed * time().deltaTime);
}

engine::Routine InsaneBotMove::RunOffset() {
  for (;;) {
    co_await engine::Wait::Seconds(1.0);
    offset = app().random().Range(-2.0f, 2.0f);
  }
}
