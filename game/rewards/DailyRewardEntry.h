#pragma once

#include <cstdint>
#include <string>

#include "engine/assets/Reflect.h"

// One day of the calendar as authored. Its "type" says which kind of reward the day becomes,
// since the reflection reads plain records only.
struct DailyRewardEntry {
  std::string type = "CoinDailyReward";
  std::string id;
  std::string sprite;
  std::string description;
  int32_t coin = 0;

  void Reflect(engine::Reflector& r) {
    r.Field("type", type);
    r.Field("id", id);
    r.Field("sprite", sprite);
    r.Field("description", description);
    r.Field("coin", coin, [](int32_t v) { return v >= 0; }, "a count of coins, 0 or more");
  }
};
