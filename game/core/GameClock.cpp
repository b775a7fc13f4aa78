/*
 * Supplies the current time, from the session's replacement clock if one is set and otherwise from
 * the system, and converts moments to and from fixed-width date text. Formatting splits off the
 * fraction of a second, shifts the rest by the local offset and prints the calendar fields.
 * Parsing checks length, separators and ranges, then subtracts the written offset to get back to
 * UTC; text that fails a check gives nullopt.
 */
#include "game/core/GameClock.h"

#include <cstdio>
#include <ctime>

#include "game/core/GameSession.h"

namespace {

// Returns a reference so that Set can replace the function in place; an empty function stands for
// the system clock.
std::function<GameClock::TimePoint()>& Clock() {
  struct Box {
    std::function<GameClock::TimePoint()> clock;
  };
  return GameSession::Current().Get<Box>().clock;
}

// Seconds east of UTC that local time had at `seconds` since 1970.
long OffsetAt(std::time_t seconds) {
  std::tm local{};
  localtime_r(&seconds, &local);
  return local.tm_gmtoff;
}

// On a non-digit, out is left with a partial number, so callers may use it only after a true
// result.
bool Digits(const std::string& text, std::size_t at, std::size_t count, int64_t& out) {
  if (at + count > text.size()) return false;
  out = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    out = out * 10 + (text[i] - '0');
  }
  return true;
}

}  // namespace

GameClock::TimePoint GameClock::Now() {
  if (const auto& clock = Clock()) return clock();
  return std::chrono::time_point_cast<Ticks>(std::chrono::system_clock::now());
}

void GameClock::Set(std::function<TimePoint()> clock) { Clock() = std::move(clock); }

std::string GameClock::FormatRoundTrip(TimePoint moment) {
  using namespace std::chrono;
  // Floor, unlike a truncating cast, keeps the fraction from going negative before 1970: half a
  // second before the epoch becomes second -1 plus 5,000,000 ticks.
  TimePoint wholeSecond = floor<seconds>(moment);
  int64_t fraction = (moment - wholeSecond).count();
  std::time_t secondsSinceEpoch = static_cast<std::time_t>(duration_cast<seconds>(wholeSecond.time_since_epoch()).count());
  long offset = OffsetAt(secondsSinceEpoch);
  // gmtime_r applies no time zone, so shifting the count first yields local fields: with an offset
  // of 7200, 08:20:30 UTC prints as 10:20:30.
  std::time_t shifted = secondsSinceEpoch + offset;
  std::tm civil{};
  gmtime_r(&shifted, &civil);
  // The sign is printed separately, so the minutes are taken from the magnitude: -12600 seconds
  // gives 210 minutes, written as -03:30.
  long offsetMinutes = (offset < 0 ? -offset : offset) / 60;
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%07lld%c%02ld:%02ld", civil.tm_year + 1900,
                civil.tm_mon + 1, civil.tm_mday, civil.tm_hour, civil.tm_min, civil.tm_sec,
                static_cast<long long>(fraction), offset < 0 ? '-' : '+', (offsetMinutes / 60) % 100, offsetMinutes % 60);
  return text;
}

std::optional<GameClock::TimePoint> GameClock::ParseRoundTrip(const std::string& text) {
  using namespace std::chrono;
  // yyyy-MM-ddTHH:mm:ss.fffffff then Z or ±hh:mm
  int64_t year, month, day, hour, minute, second, fraction;
  // The form ending in Z has 28 characters and the one with a numeric offset 33; fixing the length
  // here keeps the direct indexing below within the text.
  if (text.size() != 28 && text.size() != 33) return std::nullopt;
  if (!Digits(text, 0, 4, year) || text[4] != '-' || !Digits(text, 5, 2, month) || text[7] != '-' ||
      !Digits(text, 8, 2, day) || text[10] != 'T' || !Digits(text, 11, 2, hour) || text[13] != ':' ||
      !Digits(text, 14, 2, minute) || text[16] != ':' || !Digits(text, 17, 2, second) || text[19] != '.' ||
      !Digits(text, 20, 7, fraction)) {
    return std::nullopt;
  }
  int64_t offsetSeconds = 0;
  if (text.size() == 28) {
    if (text[27] != 'Z') return std::nullopt;
  } else {
    int64_t offsetHours, offsetMinutes;
    if ((text[27] != '+' && text[27] != '-') || !Digits(text, 28, 2, offsetHours) || text[30] != ':' ||
        !Digits(text, 31, 2, offsetMinutes) || offsetHours > 14 || offsetMinutes > 59) {
      return std::nullopt;
    }
    offsetSeconds = (offsetHours * 3600 + offsetMinutes * 60) * (text[27] == '-' ? -1 : 1);
  }
  year_month_day date{year_month_day{std::chrono::year(static_cast<int>(year)), std::chrono::month(static_cast<unsigned>(month)),
                                     std::chrono::day(static_cast<unsigned>(day))}};
  // Days the calendar lacks, such as 30 February, are refused here, because sys_days would carry
  // them into the next month.
  if (!date.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
  sys_seconds civil = sys_days(date) + hours(hour) + minutes(minute) + seconds(second);
  // 10:20:30 at +02:00 becomes 08:20:30 UTC. The seven fraction digits already count 100 ns ticks,
  // so they are added without scaling.
  return TimePoint(duration_cast<Ticks>((civil - seconds(offsetSeconds)).time_since_epoch()) + Ticks(fraction));
}
