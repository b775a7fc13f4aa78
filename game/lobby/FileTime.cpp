/*
 * Converts by scaling between milliseconds and ticks and shifting by kUnixEpoch, in signed 64-bit
 * integers.
 */
#include "game/lobby/FileTime.h"

#include <chrono>

namespace {
constexpr std::int64_t kTicksPerMillisecond = 10000;
using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>;
}  // namespace

std::int64_t FileTime::FromTimestamp(services::api::Timestamp moment) {
  return moment.time_since_epoch().count() * kTicksPerMillisecond + kUnixEpoch;
}

services::api::Timestamp FileTime::ToTimestamp(std::int64_t fileTime) {
  std::int64_t ticks = fileTime - kUnixEpoch;
  // Floor, so a moment before 1970 keeps its millisecond rather than moving towards 1970.
  std::int64_t millis = ticks / kTicksPerMillisecond;
  // Division truncates towards zero: -1 tick gives 0 with remainder -1 and is lowered to -1, while
  // -10000 ticks divide evenly and stay at -1.
  if (ticks % kTicksPerMillisecond < 0) --millis;
  return services::api::Timestamp(std::chrono::milliseconds(millis));
}

std::int64_t FileTime::Now() {
  auto sinceEpoch = std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch());
  return sinceEpoch.count() + kUnixEpoch;
}
