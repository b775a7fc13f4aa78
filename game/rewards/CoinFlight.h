#pragma once

#include <cstdint>

#include "engine/math/Vector3.h"

class CoinUI;

// Coins flying into a counter on the scene's collector: each arrival lands its share of the
// coins the counter holds back, so the number counts up as they come in.
class CoinFlight {
 public:
  // Installs the flight for the running game's counters.
  static void Install();
  // False when there is nothing to fly them with (no collector in the scene).
  static bool Fly(CoinUI& counter, int32_t coins, engine::Vector3 from);
};
