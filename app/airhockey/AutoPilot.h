#pragma once

#include <cstdint>
#include <optional>

#include "app/airhockey/ScreenClearer.h"
#include "engine/loop/FrameSystem.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

class PlayerMove;

// Plays the human paddles headless (or in a window, for a demo) with a simple bot policy,
// through synthesised touches, so the real touch path runs: it presses where its paddle is,
// drags toward where it wants the paddle, and lifts at the end of a match.
class AutoPilot : public engine::FrameSystem {
 public:
  // Player 1 always; the second human paddle too when there is one (two-player matches).
  void OnUpdate(engine::Application& app) override;

 private:
  struct Finger {
    explicit Finger(int64_t fingerId) : id(fingerId) {}
    int64_t id;
    bool down = false;
    // A puck pinned against a wall by both paddles goes nowhere; a player would pull back.
    double pinnedFor = 0.0;
    double retreatUntil = -1.0;
    engine::Vector2 lastPuck;
    engine::Vector2 at;      // where the finger is, in world units
    engine::Vector2 screen;  // and on the screen, where it lifts
    double lastSample = 0.0;
  };
  void Drive(engine::Application& app, PlayerMove& paddle, Finger& finger, bool top);

  void Lift(engine::Application& app, Finger& finger);

  // A hand moves at a human pace; the paddle's own speed does the rest.
  static constexpr float kHandSpeed = 22.0f;  // world units per second
  Finger bottom_{1001};
  Finger top_{1002};
  ScreenClearer screens_;
};
