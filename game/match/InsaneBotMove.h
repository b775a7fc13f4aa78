#pragma once

#include "engine/routine/Routine.h"
#include "game/match/BotMove.h"

// The strongest bot: it aims past the puck so its strikes go down the field, and wanders
// sideways around home while it waits.
class InsaneBotMove : public BotMove {
  ENGINE_COMPONENT(InsaneBotMove)

 public:
  void Start() override;
  void FixedUpdate() override;
  engine::Vector3 Target() override { return TargetAround(1.0f); }

  float offset = 0.0f;

 private:
  engine::Routine RunOffset();
};
