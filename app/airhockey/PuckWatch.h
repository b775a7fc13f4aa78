#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "engine/loop/FrameSystem.h"
#include "engine/math/Vector2.h"

// Watches the puck after every physics step of a match and counts what should never happen:
// its centre inside a wall, a paddle or a trap by more than a small tolerance (it was crushed or
// pushed through), and the puck passing through a paddle between two steps. It also counts the
// paddles' shots on goal, to compare how hard each bot attacks.
class PuckWatch : public engine::FrameSystem {
 public:
  // How deep inside a shape the puck's edge may be before it counts: the solver lets shapes
  // overlap a little while they touch.
  static constexpr float kTolerance = 0.05f;

  struct Counts {
    int64_t steps = 0;  // steps watched, with the puck in play
    int64_t insideWall = 0;
    int64_t insidePaddle = 0;
    int64_t insideTrap = 0;
    int64_t throughPaddle = 0;
    float deepestWall = 0.0f;
    float deepestPaddle = 0.0f;
    float deepestTrap = 0.0f;
    // Strikes that send the puck straight (or off a side wall) into the far goal's mouth.
    int64_t shotsByPlayer1 = 0;
    int64_t shotsByPlayer2 = 0;
    void Add(const Counts& other);
    int64_t Faults() const { return insideWall + insidePaddle + insideTrap + throughPaddle; }
  };

  void OnFixedStep(engine::Application& app) override;

  Counts Total() const;
  // Since the last call: a match's own counts.
  Counts TakeMatch();

 private:
  struct Paddle {
    engine::Vector2 position;
    bool touching = false;  // a strike is counted once per touch
  };
  Counts total_;
  Counts match_;
  bool havePuck_ = false;
  bool nearBefore_ = false;
  engine::Vector2 puck_;
  engine::Vector2 velocity_;
  std::map<const void*, Paddle> paddles_;
};
