#include "game/match/BotMove.h"

#include "engine/assets/Reflect.h"
#include "engine/loop/Application.h"
#include "game/core/GameManager.h"
#include "game/match/Ball.h"
#include "game/match/Game.h"

void BotMove::Reflect(engine::Reflector& r) {
  BaseMove::Reflect(r);
  r.Field("min", min);
  r.Field("max", max);
  r.Field("ball", ball);
}

void BotMove::Start() {
  BaseMove::Start();
  if (!ball) {
    if (Game* game = Game::Instance(); game != nullptr && game->ball) ball = &game->ball->transform();
  }
}

bool BotMove::CanMove() {
  if (!ball) return false;
  engine::Vector3 b = ball->Position();
  return b.x >= min.x && b.x <= max.x && b.y >= min.y && b.y <= max.y;
}

engine::Vector3 BotMove::TargetAround(float beyond) const {
  if (!ball) return transform().Position();
  engine::Vector3 b = ball->Position();
  engine::Vector3 s = transform().Position();
  if (s.y >= b.y) return b;
  engine::Vector3 around = b;
  if (s.x < b.x) around = b + engine::Vector3{-2.0f, beyond, 0.0f};
  if (s.x > b.x) around = b + engine::Vector3{2.0f, beyond, 0.0f};
  // Beyond the bounds' back edge the bounds hold the bot at the edge, beside the puck: it waits
  // there rather than drive the puck into its own goal, and a puck left lying there is put back
  // in play on its side.
  return around;
}

engine::Vector3 BotMove::Target() { return TargetAround(0.0f); }

void BotMove::FixedUpdate() {
  if (GameManager::gameState != GameState::Playing) return;
  if (CanMove()) {
    DoMove();
    return;
  }
  engine::Vector3 here = transform().Position();
  StepToward({here.x, firstPos.y, here.z}, 0.5f * moveSpeed * time().fixedDeltaTime);
}
