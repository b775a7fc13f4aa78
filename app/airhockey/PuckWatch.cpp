#include "app/airhockey/PuckWatch.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/loop/Application.h"
#include "engine/math/Mathf.h"
#include "engine/object/GameObject.h"
#include "engine/object/Scene.h"
#include "engine/object/Transform.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "game/core/GameManager.h"
#include "game/match/Ball.h"
#include "game/match/BaseMove.h"
#include "game/match/Game.h"

namespace {

constexpr int kPaddleLayer = 2;
constexpr int kTrapLayer = 5;
constexpr float kGoalHalfWidth = 1.75f;
constexpr float kGoalLine = 8.0f;
constexpr float kSideWall = 5.0f;

float Scale(const engine::Transform& t) {
  engine::Vector3 s = t.LossyScale();
  return std::max(std::fabs(s.x), std::fabs(s.y));
}

engine::Vector2 Rotate(engine::Vector2 v, float degrees) {
  float a = degrees * engine::Mathf::Deg2Rad;
  float c = std::cos(a);
  float s = std::sin(a);
  return {c * v.x - s * v.y, s * v.x + c * v.y};
}

// Signed distance from a point to the collider's shape as it stands now; nothing for shapes
// the tables do not use.
std::optional<float> DistanceTo(const engine::Collider2D& collider, engine::Vector2 point) {
  const engine::Transform& t = collider.transform();
  engine::Vector3 scale = t.LossyScale();
  float angle = t.EulerAngles().z;
  engine::Vector2 scaledOffset{collider.Offset().x * scale.x, collider.Offset().y * scale.y};
  engine::Vector2 centre = t.Position().XY() + Rotate(scaledOffset, angle);
  if (const auto* circle = dynamic_cast<const engine::CircleCollider2D*>(&collider)) {
    return (point - centre).Magnitude() - circle->Radius() * Scale(t);
  }
  if (const auto* box = dynamic_cast<const engine::BoxCollider2D*>(&collider)) {
    engine::Vector2 q = Rotate(point - centre, -(angle + box->Angle()));
    engine::Vector2 half{0.5f * box->Size().x * std::fabs(scale.x), 0.5f * box->Size().y * std::fabs(scale.y)};
    engine::Vector2 d{std::fabs(q.x) - half.x, std::fabs(q.y) - half.y};
    engine::Vector2 outside{std::max(d.x, 0.0f), std::max(d.y, 0.0f)};
    return outside.Magnitude() + std::min(std::max(d.x, d.y), 0.0f);
  }
  return std::nullopt;
}

// Where a puck going straight from `from` along `v` meets the goal line `lineY`, counting
// bounces off the side walls; nothing when it heads the other way.
std::optional<float> CrossingX(engine::Vector2 from, engine::Vector2 v, float lineY, float radius) {
  if (v.y == 0.0f || (lineY - from.y) / v.y <= 0.0f) return std::nullopt;
  float x = from.x + v.x * (lineY - from.y) / v.y;
  float w = kSideWall - radius;
  // Unfold the bounces: the table's width repeats mirrored.
  float period = 4.0f * w;
  float u = std::fmod(x + w, period);
  if (u < 0.0f) u += period;
  return u <= 2.0f * w ? u - w : 3.0f * w - u;
}

}  // namespace

void PuckWatch::Counts::Add(const Counts& o) {
  steps += o.steps;
  insideWall += o.insideWall;
  insidePaddle += o.insidePaddle;
  insideTrap += o.insideTrap;
  throughPaddle += o.throughPaddle;
  deepestWall = std::max(deepestWall, o.deepestWall);
  deepestPaddle = std::max(deepestPaddle, o.deepestPaddle);
  deepestTrap = std::max(deepestTrap, o.deepestTrap);
  shotsByPlayer1 += o.shotsByPlayer1;
  shotsByPlayer2 += o.shotsByPlayer2;
}

PuckWatch::Counts PuckWatch::Total() const {
  Counts out = total_;
  out.Add(match_);
  return out;
}

PuckWatch::Counts PuckWatch::TakeMatch() {
  Counts out = match_;
  total_.Add(match_);
  match_ = {};
  return out;
}

void PuckWatch::OnFixedStep(engine::Application& app) {
  Game* game = Game::Instance();
  if (game == nullptr || !game->ball || GameManager::gameState != GameState::Playing) {
    havePuck_ = false;
    return;
  }
  Ball& ball = *game->ball;
  engine::Vector2 puck = ball.transform().Position().XY();
  if (Ball::IsParked(ball.transform().Position())) {
    havePuck_ = false;
    return;
  }
  auto* puckShape = ball.GetComponent<engine::CircleCollider2D>();
  if (puckShape == nullptr) return;
  // The puck's own size, not the pop it grows by for a moment after a restart.
  float r = puckShape->Radius() * std::max(std::fabs(ball.firstScale.x), std::fabs(ball.firstScale.y));
  engine::Vector2 velocity = ball.rigidbody ? ball.rigidbody->Velocity() : engine::Vector2{};
  // A restart, the stuck rule or a teleport hole moved it further than its speed takes it in a
  // step: no path to follow from the last step.
  float reach = std::max(velocity.Magnitude(), velocity_.Magnitude()) * app.time().fixedDeltaTime * 1.5f + 0.1f;
  bool continuous = havePuck_ && (puck - puck_).Magnitude() <= reach;

  ++match_.steps;
  bool wall = false, paddle = false, trap = false;
  bool nearSomething = false;
  for (engine::Collider2D* c : ball.gameObject().scene().FindObjectsOfType<engine::Collider2D>()) {
    if (c->IsTrigger() || !c->HasShape() || !c->Enabled() || &c->gameObject() == &ball.gameObject()) continue;
    auto d = DistanceTo(*c, puck);
    if (!d) continue;
    float depth = r - *d;
    int layer = c->gameObject().Layer();
    if (layer != kPaddleLayer && *d < r + 0.2f) nearSomething = true;
    if (depth <= kTolerance) continue;
    if (layer == kPaddleLayer) {
      paddle = true;
      match_.deepestPaddle = std::max(match_.deepestPaddle, depth);
    } else if (layer == kTrapLayer) {
      trap = true;
      match_.deepestTrap = std::max(match_.deepestTrap, depth);
    } else {
      wall = true;
      match_.deepestWall = std::max(match_.deepestWall, depth);
    }
  }
  match_.insideWall += wall;
  match_.insidePaddle += paddle;
  match_.insideTrap += trap;

  for (BaseMove* mover : {game->p1.Get(), game->p2.Get()}) {
    if (mover == nullptr) continue;
    auto* shape = mover->GetComponent<engine::CircleCollider2D>();
    if (shape == nullptr) continue;
    float contact = shape->Radius() * Scale(mover->transform()) + r;
    engine::Vector2 at = mover->transform().Position().XY();
    auto [it, fresh] = paddles_.try_emplace(mover, Paddle{at, false});
    Paddle& seen = it->second;
    // A bounce off a wall or trap during the step bends the puck's path, so the straight line
    // between the two steps says nothing there.
    if (continuous && !fresh && !nearSomething && !nearBefore_) {
      // Seen from the paddle, the puck went from one side of it to the other between the steps.
      engine::Vector2 a = puck_ - seen.position;
      engine::Vector2 b = puck - at;
      engine::Vector2 ab = b - a;
      float t = ab.SqrMagnitude() > 0.0f ? std::clamp(-engine::Vector2::Dot(a, ab) / ab.SqrMagnitude(), 0.0f, 1.0f) : 0.0f;
      float nearest = (a + ab * t).Magnitude();
      float inner = contact - kTolerance;
      if (a.Magnitude() >= inner && b.Magnitude() >= inner && nearest < inner && engine::Vector2::Dot(a, b) < 0.0f) {
        ++match_.throughPaddle;
      }
    }
    float gap = (puck - at).Magnitude() - contact;
    if (continuous && !seen.touching && gap < 0.15f && (velocity - velocity_).Magnitude() > 1.5f) {
      seen.touching = true;
      bool bottom = mover == game->p1.Get();
      float goalY = bottom ? kGoalLine : -kGoalLine;
      if (auto x = CrossingX(puck, velocity, goalY, r); x && std::fabs(*x) <= kGoalHalfWidth - r) {
        ++(bottom ? match_.shotsByPlayer1 : match_.shotsByPlayer2);
      }
    } else if (gap > 0.5f) {
      seen.touching = false;
    }
    seen.position = at;
  }

  nearBefore_ = nearSomething;
  havePuck_ = true;
  puck_ = puck;
  velocity_ = velocity;
}
