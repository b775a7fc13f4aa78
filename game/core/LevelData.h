#pragma once

#include <cstdint>
#include <vector>

#include "engine/assets/Reflect.h"

// One challenge level: the board it is played on and the trap kinds at its three trap places.
struct LevelData {
  int32_t boardIndex = 0;
  std::vector<int32_t> trapsIndex;

  // Stored as {"boardIndex":2,"trapsIndex":[0,3,5]}: the names and order are the saved format.
  void Reflect(engine::Reflector& r) {
    r.Field("boardIndex", boardIndex);
    r.Field("trapsIndex", trapsIndex);
  }
  bool operator==(const LevelData&) const = default;
};
