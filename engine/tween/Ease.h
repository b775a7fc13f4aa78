#pragma once

namespace engine {

// Easing curves for tweens. In* start slowly, Out* end slowly, InOut* do both; the Back curves
// overshoot (InBack pulls back below 0 first, OutBack runs past 1), OutBounce lands like a ball.
enum class Ease {
  Linear,
  InSine,
  OutSine,
  InOutSine,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InBack,
  OutBack,
  InOutBack,
  OutBounce,
};

// The eased progress for linear progress `t`. `t` is clamped to 0..1, and the ends map exactly
// to 0 and 1 so a finished tween lands on its target and not a rounding error away from it.
float EaseValue(Ease ease, float t);

}  // namespace engine
