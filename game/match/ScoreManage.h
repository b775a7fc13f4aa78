#pragma once

#include <string>

#include "engine/object/Component.h"
#include "engine/object/Ref.h"

class Ball;
class SubGame;

// On the puck: notices goals, credits the other player, restarts the puck on the conceding side
// and fires the goal's effects.
class ScoreManage : public engine::Component {
  ENGINE_COMPONENT(ScoreManage)

 public:
  void Reflect(engine::Reflector& r) override;
  void Start() override;
  void OnTriggerEnter2D(engine::Collider2D& other) override;

  ::SubGame* SubGame() const;

  std::string player1 = "Player1";
  std::string player2 = "Player2";
  engine::Ref<Ball> ball;
};
