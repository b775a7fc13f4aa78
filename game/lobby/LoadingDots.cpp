/*
 * Sweeps a head round the dots once per period and sets each dot's alpha by its distance behind
 * it.
 */
#include "game/lobby/LoadingDots.h"

#include <cmath>

#include "engine/assets/Reflect.h"
#include "engine/loop/Time.h"

void LoadingDots::Reflect(engine::Reflector& r) {
  r.Field("dots", dots);
  r.Field("period", period);
  r.Field("dimAlpha", dimAlpha);
}

void LoadingDots::Update() {
  if (dots.empty() || period <= 0.0f) return;
  const double phase = std::fmod(time().unscaledTime / period, 1.0);
  const double count = static_cast<double>(dots.size());
  for (std::size_t i = 0; i < dots.size(); ++i) {
    if (!dots[i]) continue;
    // Distance from the sweep's head, wrapping round, in dots.
    double d = std::fmod(phase * count - static_cast<double>(i) + count, count);
    // With 3 dots at phase 0.5 the head is at 1.5: dot 1 is half lit, alpha 0.625 by default, and
    // the others stay dim.
    double lit = d < 1.0 ? 1.0 - d : 0.0;
    dots[i]->color.a = static_cast<float>(dimAlpha + (1.0f - dimAlpha) * lit);
  }
}
