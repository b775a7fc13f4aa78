#pragma once

#include "engine/math/Vector2.h"
#include "engine/object/Ref.h"
#include "engine/object/Transform.h"
#include "game/match/BaseMove.h"

// A bot defending the top goal: while the puck is in its reaction box it drives at it (going
// round it when the puck is behind); otherwise it backs off to its home row. It looks at the
// puck and moves in each physics step.
class BotMove : public BaseMove {
  ENGINE_COMPONENT(BotMove)

 public:
  void Reflect(engine::Reflector& r) override;
  void Start() override;
  void FixedUpdate() override;
  bool CanMove() override;
  engine::Vector3 Target() override;

  engine::Vector2 min{-5.0f, 0.0f};
  engine::Vector2 max{5.0f, 8.0f};
  engine::Ref<engine::Transform> ball;

 protected:
  // Drive at the puck, or go round it two units beside it when it is behind; `beyond` shifts
  // the round-about point toward the bot's own goal.
  engine::Vector3 TargetAround(float beyond) const;
};
