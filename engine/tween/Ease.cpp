#include "engine/tween/Ease.h"

#include <cmath>

#include "engine/math/Mathf.h"

namespace engine {

namespace {

// How far the Back curves overshoot: about 10% of the distance, the amount players know.
constexpr float kBack = 1.70158f;
// InOutBack spreads the same overshoot over each half.
constexpr float kBackInOut = kBack * 1.525f;

float OutBounce(float t) {
  // Four parabolas, each a smaller bounce than the last, meeting at the floor (value 1).
  constexpr float kBounce = 7.5625f;
  constexpr float kStep = 2.75f;
  if (t < 1.0f / kStep) return kBounce * t * t;
  if (t < 2.0f / kStep) {
    t -= 1.5f / kStep;
    return kBounce * t * t + 0.75f;
  }
  if (t < 2.5f / kStep) {
    t -= 2.25f / kStep;
    return kBounce * t * t + 0.9375f;
  }
  t -= 2.625f / kStep;
  return kBounce * t * t + 0.984375f;
}

}  // namespace

float EaseValue(Ease ease, float t) {
  // Ends first: the curves below are only close to 0 and 1 there in float arithmetic.
  if (!(t > 0.0f)) return 0.0f;  // also NaN, so a bad duration cannot poison a position
  if (t >= 1.0f) return 1.0f;
  const float u = 1.0f - t;
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InSine:
      return 1.0f - std::cos(t * Mathf::Pi * 0.5f);
    case Ease::OutSine:
      return std::sin(t * Mathf::Pi * 0.5f);
    case Ease::InOutSine:
      return 0.5f * (1.0f - std::cos(t * Mathf::Pi));
    case Ease::InQuad:
      return t * t;
    case Ease::OutQuad:
      return 1.0f - u * u;
    case Ease::InOutQuad:
      return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * u * u;
    case Ease::InCubic:
      return t * t * t;
    case Ease::OutCubic:
      return 1.0f - u * u * u;
    case Ease::InOutCubic:
      return t < 0.5f ? 4.0f * t * t * t : 1.0f - 4.0f * u * u * u;
    case Ease::InBack:
      return t * t * ((kBack + 1.0f) * t - kBack);
    case Ease::OutBack:
      return 1.0f - u * u * ((kBack + 1.0f) * u - kBack);
    case Ease::InOutBack: {
      // Each half is InBack (or its mirror) squeezed into half the time.
      if (t < 0.5f) {
        float s = 2.0f * t;
        return 0.5f * s * s * ((kBackInOut + 1.0f) * s - kBackInOut);
      }
      float s = 2.0f * u;
      return 1.0f - 0.5f * s * s * ((kBackInOut + 1.0f) * s - kBackInOut);
    }
    case Ease::OutBounce:
      return OutBounce(t);
  }
  return t;
}

}  // namespace engine
