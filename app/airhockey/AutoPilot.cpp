#include "app/airhockey/AutoPilot.h"

#include "engine/loop/Application.h"
#include "engine/object/Transform.h"
#include "engine/render/Camera.h"
#include "game/core/GameManager.h"
#include "game/match/Ball.h"
#include "game/match/Game.h"
#include "game/match/Player2Move.h"
#include "game/match/PlayerMove.h"

void AutoPilot::OnUpdate(engine::Application& app) {
  Game* game = Game::Instance();
  bool covered = screens_.Clear(app);
  bool playing = !covered && GameManager::gameState == GameState::Playing && game != nullptr && game->ball;
  auto* p1 = game != nullptr ? dynamic_cast<PlayerMove*>(game->p1.Get()) : nullptr;
  auto* p2 = game != nullptr ? dynamic_cast<Player2Move*>(game->p2.Get()) : nullptr;
  if (playing && p1 != nullptr) {
    Drive(app, *p1, bottom_, false);
  } else {
    Lift(app, bottom_);
  }
  if (playing && p2 != nullptr) {
    Drive(app, *p2, top_, true);
  } else {
    Lift(app, top_);
  }
}

void AutoPilot::Drive(engine::Application& app, PlayerMove& paddle, Finger& finger, bool top) {
  engine::Camera* camera = engine::Camera::Main(app);
  if (camera == nullptr) return;
  engine::Vector3 s = paddle.transform().Position();
  engine::Vector3 b = Game::Instance()->ball->transform().Position();
  // Toward its own goal is down for the bottom paddle and up for the top one.
  float home = top ? 1.0f : -1.0f;
  engine::Vector3 want;
  double now = app.time().time;
  // A puck that has hardly moved for half a second while within reach is pinned (against a
  // wall, or between both paddles): pull back for a moment, as a player would.
  if (now - finger.lastSample >= 0.5) {
    bool still = (b.XY() - finger.lastPuck).Magnitude() < 0.25f && (b - s).XY().Magnitude() < 1.6f;
    finger.pinnedFor = still ? finger.pinnedFor + (now - finger.lastSample) : 0.0;
    finger.lastPuck = b.XY();
    finger.lastSample = now;
  }
  if (finger.pinnedFor >= 0.5) {
    finger.retreatUntil = now + 0.4 + 0.4 * app.random().Value();
    finger.pinnedFor = 0.0;
  }
  bool puckInFront = top ? b.y <= s.y : b.y >= s.y;
  // How far from its own goal the paddle may go, and whether the puck is within that reach.
  float reachEdge = top ? paddle.min.y : paddle.max.y;
  bool outOfReach = top ? b.y < reachEdge - 1.0f : b.y > reachEdge + 1.0f;
  if (now < finger.retreatUntil) {
    want = {s.x * 0.5f, (top ? paddle.max.y : paddle.min.y) - home * 1.5f, 0.0f};
  } else if (outOfReach) {
    // Nothing to strike: wait on guard in front of the goal, following the puck sideways.
    want = {b.x * 0.6f, (top ? paddle.max.y : paddle.min.y) - home * 2.0f, 0.0f};
  } else if (puckInFront) {
    // Strike through the puck toward the far goal, from a little behind it.
    engine::Vector2 goal{0.0f, -home * 8.0f};
    engine::Vector2 aim = (goal - b.XY()).Normalized();
    want = b - engine::Vector3(aim * 0.35f, 0.0f);
  } else {
    // The puck got past: go round it on the near side and get back behind it.
    want = b + engine::Vector3{s.x < b.x ? -1.8f : 1.8f, 1.5f * home, 0.0f};
  }
  // The paddle rides `offset` beyond the finger, away from the player holding it.
  engine::Vector3 fingerAt = want - engine::Vector3{0.0f, -home * paddle.offset, 0.0f};
  if (!finger.down) {
    // A touch is claimed only when it begins inside the paddle's half: press where it stands.
    fingerAt = s - engine::Vector3{0.0f, -home * paddle.offset, 0.0f};
  } else {
    engine::Vector2 step = fingerAt.XY() - finger.at;
    float reach = kHandSpeed * app.time().deltaTime;
    if (step.Magnitude() > reach) fingerAt = engine::Vector3(finger.at + step.Normalized() * reach, 0.0f);
  }
  finger.at = fingerAt.XY();
  engine::Vector3 screen = camera->WorldToScreenPoint({fingerAt.x, fingerAt.y, 0.0f});
  finger.screen = screen.XY();
  engine::AppEventType type = finger.down ? engine::AppEventType::PointerMove : engine::AppEventType::PointerDown;
  app.QueueEvent(engine::AppEvent::Pointer(type, finger.id, screen.x, screen.y));
  finger.down = true;
}

void AutoPilot::Lift(engine::Application& app, Finger& finger) {
  if (!finger.down) return;
  // A finger leaves the glass where it is; a release elsewhere would read as a jump across it.
  app.QueueEvent(engine::AppEvent::Pointer(engine::AppEventType::PointerUp, finger.id, finger.screen.x, finger.screen.y));
  finger.down = false;
}

