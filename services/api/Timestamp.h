#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace services::api {

// A moment on the wire: UTC, to the millisecond, written "2026-12-24T13:45:00.123Z".
using Timestamp = std::chrono::sys_time<std::chrono::milliseconds>;

// Years 0000 to 9999; a moment outside them is clamped to the nearest end.
std::string FormatTimestamp(Timestamp moment);
// The form above; the fraction may have 0 to 9 digits (kept to the millisecond, truncated), and
// the date must exist. Anything else is nothing.
std::optional<Timestamp> ParseTimestamp(std::string_view text);

}  // namespace services::api
