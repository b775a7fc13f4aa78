/*
 * Turns the puck's entry into a tagged goal into a score, a puck restart and effects. The tag
 * names the player who concedes, so the point goes to the other one. The mode is looked up afresh
 * for each goal through the match controller, and without one the restart and effects still
 * happen.
 */
#include "game/match/ScoreManage.h"

#include "engine/assets/Reflect.h"
#include "engine/physics/Collider2D.h"
#include "game/core/Settings.h"
#include "game/feedback/SoundManager.h"
#include "game/match/Ball.h"
#include "game/match/CameraController.h"
#include "game/match/CenterCollision.h"
#include "game/match/Game.h"
#include "game/match/SubGame.h"

void ScoreManage::Reflect(engine::Reflector& r) {
  r.Field("player1", player1);
  r.Field("player2", player2);
}

void ScoreManage::Start() { ball = GetComponent<Ball>(); }

::SubGame* ScoreManage::SubGame() const {
  Game* game = Game::Instance();
  return game != nullptr ? game->subGame.Get() : nullptr;
}

void ScoreManage::OnTriggerEnter2D(engine::Collider2D& other) {
  engine::GameObject& goal = other.gameObject();
  bool intoPlayer1 = goal.CompareTag(player1);
  bool intoPlayer2 = goal.CompareTag(player2);
  if (!intoPlayer1 && !intoPlayer2) return;
  ::SubGame* mode = SubGame();
  // The point is added first, so a deciding goal ends the match before the puck is put back.
  if (intoPlayer1) {
    if (mode != nullptr) mode->AddScoreP2();
    if (ball) ball->ResetPosition(1);
  } else {
    if (mode != nullptr) mode->AddScoreP1();
    if (ball) ball->ResetPosition(-1);
  }
  if (auto* effect = goal.GetComponent<CenterCollision>()) effect->PlayEffect();
  if (SoundManager* sounds = SoundManager::Instance()) sounds->PlayGoal();
  if (CameraController* camera = CameraController::Instance()) camera->Shark(1.0f);
  Settings::PopVibrate();
}
