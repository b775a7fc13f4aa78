#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "engine/assets/Reflect.h"

namespace engine {

// Where something sits inside a rectangle: text in its box, children in a layout group.
enum class Alignment {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight,
};

template <>
struct EnumNames<Alignment> {
  static constexpr std::array<std::pair<std::string_view, Alignment>, 9> entries{{
      {"UpperLeft", Alignment::UpperLeft},
      {"UpperCenter", Alignment::UpperCenter},
      {"UpperRight", Alignment::UpperRight},
      {"MiddleLeft", Alignment::MiddleLeft},
      {"MiddleCenter", Alignment::MiddleCenter},
      {"MiddleRight", Alignment::MiddleRight},
      {"LowerLeft", Alignment::LowerLeft},
      {"LowerCenter", Alignment::LowerCenter},
      {"LowerRight", Alignment::LowerRight},
  }};
};

// 0 for left, 0.5 for centre, 1 for right.
constexpr float HorizontalFraction(Alignment a) { return static_cast<float>(static_cast<int>(a) % 3) * 0.5f; }
// 1 for upper, 0.5 for middle, 0 for lower (y goes up).
constexpr float VerticalFraction(Alignment a) { return 1.0f - static_cast<float>(static_cast<int>(a) / 3) * 0.5f; }

}  // namespace engine
