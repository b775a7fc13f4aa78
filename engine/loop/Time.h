#pragma once

#include <cstdint>

namespace engine {

// The clock of the frame loop. Components read it through Component::time().
struct Time {
  // Inside FixedUpdate this is the fixed step, as physics code expects.
  float deltaTime = 0.0f;
  float unscaledDeltaTime = 0.0f;
  float fixedDeltaTime = 1.0f / 60.0f;
  float timeScale = 1.0f;
  // A long stall (a breakpoint, a slow load) counts as this much at most.
  float maximumDeltaTime = 1.0f / 3.0f;
  int maxStepsPerFrame = 8;

  double time = 0.0;                  // scaled seconds at the start of this frame
  double unscaledTime = 0.0;          // unscaled seconds at the start of this frame
  double realtimeSinceStartup = 0.0;  // the backend's clock (virtual when headless)
  double fixedTime = 0.0;
  int64_t frameCount = 0;
  int stepsThisFrame = 0;
  bool inFixedStep = false;
  // How far the drawn frame lies between the last physics step and the next, 0..1: the
  // renderer draws moving bodies this far from their pose before the last step to the one
  // after it.
  float interpolation = 0.0f;
};

}  // namespace engine
