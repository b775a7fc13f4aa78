#pragma once

#include <cstdint>

#include "services/api/Timestamp.h"

// Moments as file-time counts: 100-nanosecond intervals since 1601-01-01 00:00 UTC, the form the
// lobby keeps its last-edit stamp in.
class FileTime {
 public:
  // 1970-01-01 00:00 UTC as a file-time count.
  static constexpr std::int64_t kUnixEpoch = 116444736000000000;

  static std::int64_t FromTimestamp(services::api::Timestamp moment);
  // To the millisecond, rounding down.
  static services::api::Timestamp ToTimestamp(std::int64_t fileTime);
  static std::int64_t Now();
};
