#pragma once

#include <cstdint>

#include "engine/assets/Reflect.h"

// A quest's saved state: progress towards its current level, which starts at 1.
struct QuestProgress {
  int32_t Progress = 0;
  int32_t Level = 1;

  void Reflect(engine::Reflector& r) {
    r.Field("Progress", Progress);
    r.Field("Level", Level);
  }
};
