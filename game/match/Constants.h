#pragma once

#include <cstdint>

#include "engine/math/Vector3.h"

// Values shared by the screens and effects.
class Constants {
 public:
  static constexpr int32_t CoinFree = 50;
  static constexpr float TimeShowPopup = 0.3f;

  // The world corners of what the main camera shows, at depth 0.
  static engine::Vector3 BottomLeft();
  static engine::Vector3 UpRight();
};
