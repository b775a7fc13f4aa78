#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/assets/Reflect.h"

// One kind of trap for the challenge boards, and the trap places it may stand at.
struct TrapData {
  enum class Position : int32_t { Top = 0, Mid = 1, Bottom = 2 };

  std::string model;  // template placed on the field
  std::vector<Position> positions;

  void Reflect(engine::Reflector& r) {
    r.Field("model", model);
    r.Field("positions", positions);
  }
};

template <>
struct engine::EnumNames<TrapData::Position> {
  static constexpr std::array<std::pair<std::string_view, TrapData::Position>, 3> entries{
      {{"Top", TrapData::Position::Top}, {"Mid", TrapData::Position::Mid}, {"Bottom", TrapData::Position::Bottom}}};
};
