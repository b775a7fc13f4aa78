#pragma once

#include <cstdint>
#include <random>

namespace engine {

// The one seeded generator of a run: every random draw of the game goes through it, so a
// headless run with the same seed repeats exactly.
class Random {
 public:
  explicit Random(uint64_t seed = 0) : engine_(seed) {}

  void Seed(uint64_t seed) { engine_.seed(seed); }

  // Integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
  int Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    return static_cast<int>(minInclusive + static_cast<int64_t>(Next() % span));
  }
  // Float in [minInclusive, maxInclusive].
  float Range(float minInclusive, float maxInclusive) { return minInclusive + (maxInclusive - minInclusive) * Value(); }
  // Float in [0, 1].
  float Value() { return static_cast<float>(Next() >> 40) / static_cast<float>((1u << 24) - 1); }

 private:
  // Draws are built from raw 64-bit outputs rather than std distributions, whose results differ
  // between standard libraries; a seed must mean the same run everywhere.
  uint64_t Next() { return engine_(); }

  std::mt19937_64 engine_;
};

}  // namespace engine
