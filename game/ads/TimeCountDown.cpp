/*
 * Derives a countdown from a start moment kept in the player preferences: elapsed time is the
 * clock minus that date, so no timer has to run. The constructor writes a start only when the key
 * has none, which lets an earlier window continue. Offset, remaining seconds and display text are
 * computed afresh from the stored date at each call, while Reset and Clear overwrite it.
 */
#include "game/ads/TimeCountDown.h"

#include <cmath>
#include <cstdio>

#include "engine/log/Log.h"
#include "game/core/IPlayerPrefs.h"

TimeCountDown::TimeCountDown(std::string key, int32_t secondsLimit, bool doneFirstTime)
    : key(std::move(key)), secondsLimit(secondsLimit), doneFirstTime(doneFirstTime) {
  StoreIfAbsent();
}

TimeCountDown::TimePoint TimeCountDown::Start() const {
  TimePoint now = Now();
  // Backdating by the full limit makes the first countdown finished at once: with a limit of 60
  // the offset starts at 60, which already meets the >= test in Done.
  return doneFirstTime ? now - std::chrono::duration_cast<GameClock::Ticks>(std::chrono::seconds(secondsLimit)) : now;
}

void TimeCountDown::StoreIfAbsent() const {
  if (!HasKey()) SetFirstDay(Start());
}

TimeCountDown::TimePoint TimeCountDown::FirstDay() const {
  std::string stored = IPlayerPrefs::GetString(TimeKey(), "");
  if (stored.empty()) return Now();
  if (auto parsed = GameClock::ParseRoundTrip(stored)) return *parsed;
  // Only this class writes the key; a damaged store must not stop the game, so the window
  // counts from now.
  engine::Log::Warning("TimeCountDown: '{}' holds no date; counting from now", TimeKey());
  return Now();
}

void TimeCountDown::SetFirstDay(TimePoint value) const { IPlayerPrefs::SetString(TimeKey(), GameClock::FormatRoundTrip(value)); }

double TimeCountDown::TimeOffset() const {
  return std::chrono::duration_cast<Duration>(Now() - FirstDay()).count();
}

std::chrono::seconds TimeCountDown::CountdownLoop() const {
  // A limit of 0 would make fmod return NaN, which has no valid integer conversion.
  if (secondsLimit <= 0) return std::chrono::seconds(0);
  // The remainder makes the rounds repeat: a limit of 60 and an offset of 130.4 leave 10.4, cut to
  // 10, so 50 seconds remain. On an exact multiple the full 60 comes back.
  double into = std::fmod(TimeOffset(), static_cast<double>(secondsLimit));
  return std::chrono::seconds(secondsLimit) - std::chrono::seconds(static_cast<int64_t>(std::trunc(into)));
}

std::chrono::seconds TimeCountDown::Countdown() const { return Done() ? std::chrono::seconds(0) : CountdownLoop(); }

std::string TimeCountDown::TimeShow() const {
  int64_t total = Countdown().count();
  char text[32];
  if (total < 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(total / 60), static_cast<long long>(total % 60));
  } else {
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(total / 3600),
                  static_cast<long long>(total / 60 % 60), static_cast<long long>(total % 60));
  }
  return text;
}

bool TimeCountDown::HasKey() const { return IPlayerPrefs::HasKey(TimeKey()); }

// A new key that is already stored resumes its own window; the old key's entry stays in the store.
void TimeCountDown::CreateKey(std::string newKey) {
  key = std::move(newKey);
  StoreIfAbsent();
}

void TimeCountDown::Reset() const { SetFirstDay(Now()); }

// Returns to the initial state, so with doneFirstTime set the countdown is finished again, where
// Reset would begin a full window.
void TimeCountDown::Clear() const { SetFirstDay(Start()); }
