#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/assets/Reflect.h"

namespace engine {
class Random;
}
class GameResource;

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

  // The record of the challenge level `level`: the board pool grows by one every five levels,
  // and the catalogue's traps come one at a time in catalogue order, then in pairs, then in
  // random mixes. Nothing when the catalogue has no trap for the top-or-bottom places or none
  // for the middle one.
  static std::optional<LevelData> Generate(int32_t level, const GameResource& catalogue, engine::Random& random);
  // The record for the current level, drawn from the running game's generator.
  static std::optional<LevelData> Generate();

  // n! / (k! (n - k)!) in double precision, each factorial a plain product; for n < k, n! / k!.
  static double ToHop(int k, int n);
};
