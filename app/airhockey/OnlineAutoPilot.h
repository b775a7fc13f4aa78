#pragma once

#include <cstdint>

#include "app/airhockey/ScreenClearer.h"
#include "engine/loop/FrameSystem.h"
#include "engine/math/Vector2.h"

class PlayerControlNetwork;

// Plays this game's own paddle in an online match with the primary pointer, through synthesised
// pointer events, so the real input path runs: the paddle sends the pointer's world point to the
// host as a player's finger would. A simple policy: stay between the puck and the own goal while
// the puck is away, strike it toward the far goal once it is on the own half. Targets are turned
// into screen points through this game's camera, so a client's table turned half a turn is
// played the right way round.
class OnlineAutoPilot : public engine::FrameSystem {
 public:
  void OnUpdate(engine::Application& app) override;

 private:
  void Drive(engine::Application& app, PlayerControlNetwork& paddle, engine::Vector2 puck);
  void Lift(engine::Application& app);

  // A hand moves at a human pace; the paddle's own follow speed does the rest.
  static constexpr float kHandSpeed = 22.0f;  // world units per second
  // The mouse: the primary pointer the paddle reads.
  static constexpr int64_t kFinger = 0;
  // How far past the centre line the puck still counts as on the own half, in world units.
  static constexpr float kCentreReach = 0.3f;
  // Centres closer than this: the paddle is pressing on the puck (radii 0.75 and about 0.5).
  static constexpr float kPinnedDistance = 1.4f;
  ScreenClearer screens_;
  bool down_ = false;
  engine::Vector2 at_;      // where the pointer is, in world units
  engine::Vector2 screen_;  // and on the screen, where it lifts
  // A puck pinned against a wall goes nowhere; a player would pull back.
  double pinnedFor_ = 0.0;
  double retreatUntil_ = -1.0;
  double lastSample_ = 0.0;
  engine::Vector2 lastPuck_;
};
