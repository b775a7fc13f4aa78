#include "app/airhockey/OnlineAutoPilot.h"

#include <cmath>

#include "engine/loop/Application.h"
#include "engine/object/SceneManager.h"
#include "engine/object/Transform.h"
#include "engine/render/Camera.h"
#include "game/online/BallNetwork.h"
#include "game/online/OnlineGameManager.h"
#include "game/online/PlayerControlNetwork.h"

namespace {

// The puck that is on the table: a puck parked off it between a goal and its serve is not.
BallNetwork* PuckInPlay(engine::Application& app) {
  BallNetwork* found = nullptr;
  engine::SceneManager::Of(app).ForEachScene([&found](engine::Scene& scene) {
    if (found != nullptr) return;
    for (BallNetwork* puck : scene.FindObjectsOfType<BallNetwork>()) {
      if (std::abs(puck->transform().Position().y) < BallNetwork::kParkHeight / 2.0f) {
        found = puck;
        return;
      }
    }
  });
  return found;
}

}  // namespace

void OnlineAutoPilot::OnUpdate(engine::Application& app) {
  if (screens_.Clear(app)) {
    Lift(app);
    return;
  }
  OnlineGameManager* match = OnlineGameManager::Instance();
  PlayerControlNetwork* mine = nullptr;
  bool over = false;
  if (match != nullptr && match->PlayerCount() >= 2) {
    for (const engine::Ref<PlayerControlNetwork>& seat : match->playerControlNetworks) {
      if (!seat) continue;
      if (seat->Score() <= 0) over = true;
      if (seat->IsSpawned() && seat->IsOwner() && seat->IsLocalPlayer() && seat->HasSeat()) mine = seat.Get();
    }
  }
  BallNetwork* puck = mine != nullptr && !over ? PuckInPlay(app) : nullptr;
  if (puck == nullptr) {
    Lift(app);
    return;
  }
  Drive(app, *mine, puck->transform().Position().XY());
}

void OnlineAutoPilot::Drive(engine::Application& app, PlayerControlNetwork& paddle, engine::Vector2 b) {
  engine::Camera* camera = engine::Camera::Main(app);
  if (camera == nullptr) return;
  const engine::Vector2 s = paddle.transform().Position().XY();
  const PositionData& seat = paddle.PositionData();
  // Toward the own goal: the side of the table the seat's home point is on.
  const float home = seat.currentPoint.y < 0.0f ? -1.0f : 1.0f;
  const float ownEdge = home < 0.0f ? seat.min.y : seat.max.y;
  const float farEdge = home < 0.0f ? seat.max.y : seat.min.y;
  const double now = app.time().time;
  if (now - lastSample_ >= 0.5) {
    // A puck that has hardly moved for half a second against the paddle is pinned; one merely
    // at rest (served) is not, it is there to be struck.
    bool still = (b - lastPuck_).Magnitude() < 0.25f && (b - s).Magnitude() < kPinnedDistance;
    pinnedFor_ = still ? pinnedFor_ + (now - lastSample_) : 0.0;
    lastPuck_ = b;
    lastSample_ = now;
  }
  if (pinnedFor_ >= 0.5) {
    retreatUntil_ = now + 0.4 + 0.4 * app.random().Value();
    pinnedFor_ = 0.0;
  }
  // The own half, and the centre line with it: a puck served there at rest is for either to take.
  const bool onOwnHalf = b.y * home > -kCentreReach;
  const bool inFront = (b.y - s.y) * home < 0.0f;
  engine::Vector2 want;
  if (now < retreatUntil_) {
    want = {s.x * 0.5f, ownEdge};
  } else if (!onOwnHalf) {
    // On guard a quarter of the box out from the goal, on the line from the goal to the puck.
    want = {b.x * 0.6f, ownEdge + (farEdge - ownEdge) * 0.25f};
  } else if (inFront) {
    // Strike through the puck toward the far goal, from a little behind it.
    engine::Vector2 goal{0.0f, -home * 8.0f};
    engine::Vector2 aim = (goal - b).Normalized();
    want = b - aim * 0.35f;
  } else {
    // The puck got past: go round it on the near side and get back behind it.
    want = b + engine::Vector2{s.x < b.x ? -1.8f : 1.8f, 1.5f * home};
  }
  engine::Vector2 pointer = want;
  if (!down_) {
    // Pressed where the paddle stands, so the first target is no jump across the table.
    pointer = s;
  } else {
    engine::Vector2 step = pointer - at_;
    float reach = kHandSpeed * app.time().deltaTime;
    if (step.Magnitude() > reach) pointer = at_ + step.Normalized() * reach;
  }
  at_ = pointer;
  engine::Vector3 screen = camera->WorldToScreenPoint({pointer.x, pointer.y, 0.0f});
  screen_ = screen.XY();
  engine::AppEventType type = down_ ? engine::AppEventType::PointerMove : engine::AppEventType::PointerDown;
  app.QueueEvent(engine::AppEvent::Pointer(type, kFinger, screen.x, screen.y));
  down_ = true;
}

void OnlineAutoPilot::Lift(engine::Application& app) {
  if (!down_) return;
  app.QueueEvent(engine::AppEvent::Pointer(engine::AppEventType::PointerUp, kFinger, screen_.x, screen_.y));
  down_ = false;
}
