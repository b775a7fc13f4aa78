/*
 * Turns moments into fixed-width UTC text and back. Formatting clamps the moment, then splits it
 * into a date and a time of day. Parsing checks the fixed positions, then the optional fraction,
 * then the ranges, and builds the moment only when all of them hold.
 */
#include "services/api/Timestamp.h"

#include <cstdint>
#include <cstdio>

namespace services::api {

namespace {

using namespace std::chrono;

constexpr sys_days kFirstDay = sys_days{year{0} / January / 1};
constexpr sys_days kLastDay = sys_days{year{9999} / December / 31};

// Accepts ASCII digits alone, so a sign or a space is refused; on failure `out` may hold a partial
// number.
bool Digits(std::string_view text, std::size_t at, std::size_t count, int& out) {
  if (at + count > text.size()) return false;
  out = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    out = out * 10 + (text[i] - '0');
  }
  return true;
}

}  // namespace

std::string FormatTimestamp(Timestamp moment) {
  const Timestamp first = kFirstDay;
  const Timestamp last = Timestamp{kLastDay} + days{1} - milliseconds{1};
  if (moment < first) moment = first;
  if (moment > last) moment = last;
  // Rounds down, not toward zero: one millisecond before 1970 must give 1969-12-31 and
  // 23:59:59.999, not a negative time of day.
  const sys_days day = floor<days>(moment);
  const year_month_day date{day};
  const hh_mm_ss<milliseconds> time{moment - day};
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count()));
  return text;
}

std::optional<Timestamp> ParseTimestamp(std::string_view text) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  // 20 is the length without a fraction, so the fixed positions and index 19 can be read below.
  if (text.size() < 20 || !Digits(text, 0, 4, y) || text[4] != '-' || !Digits(text, 5, 2, mo) || text[7] != '-' ||
      !Digits(text, 8, 2, d) || text[10] != 'T' || !Digits(text, 11, 2, h) || text[13] != ':' ||
      !Digits(text, 14, 2, mi) || text[16] != ':' || !Digits(text, 17, 2, s)) {
    return std::nullopt;
  }
  std::size_t at = 19;
  int millis = 0;
  if (text[at] == '.') {
    ++at;
    std::size_t digits = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      if (digits < 3) millis = millis * 10 + (text[at] - '0');
      ++digits;
      ++at;
    }
    if (digits == 0 || digits > 9) return std::nullopt;
    // Scales a short fraction: ".5" goes from 5 to 50 to 500 milliseconds.
    for (; digits < 3; ++digits) millis *= 10;
  }
  // The length test comes first, as a fraction may have run to the end of the text.
  if (at + 1 != text.size() || text[at] != 'Z') return std::nullopt;
  if (h > 23 || mi > 59 || s > 59) return std::nullopt;
  const year_month_day date{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
  // Refuses days the month lacks, such as 2026-02-29.
  if (!date.ok()) return std::nullopt;
  return Timestamp{sys_days{date}} + hours{h} + minutes{mi} + seconds{s} + milliseconds{millis};
}

}  // namespace services::api
