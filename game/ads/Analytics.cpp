/*
 * Turns gameplay moments into named events for the current game's back-end. The level, revive,
 * bonus and purchase helpers build a parameter list and call the two-argument LogEvent, which ends
 * in ReportEvent. LogEventString ends in ReportCustomEvent instead, and the one-argument LogEvent
 * in both. While no back-end is set, events are dropped.
 */
#include "game/ads/Analytics.h"

#include <exception>

#include "engine/log/Log.h"
#include "game/core/GameSession.h"

namespace {

// Each running game reports through its own back-end.
std::shared_ptr<IAnalyticsBackend>& TheBackend() {
  // Get is told apart by type alone, so this local struct gives the back-end a slot of its own.
  struct Backend {
    std::shared_ptr<IAnalyticsBackend> backend;
  };
  return GameSession::Current().Get<Backend>().backend;
}

// A value without an entry in the name table is reported as its number, so an unlisted 7 becomes
// "7".
template <class E>
std::string NameOf(E value) {
  for (const auto& [name, v] : engine::EnumNames<E>::entries) {
    if (v == value) return std::string(name);
  }
  return std::to_string(static_cast<int>(value));
}

template <class F>
void Safely(F&& report) {
  try {
    report();
  } catch (...) {
    // Analytics must never cost the player a frame or a match.
  }
}

}  // namespace

void Analytics::SetBackend(std::shared_ptr<IAnalyticsBackend> backend) { TheBackend() = std::move(backend); }

std::shared_ptr<IAnalyticsBackend> Analytics::Backend() { return TheBackend(); }

void Analytics::LogEvent(const std::string& name) {
  Safely([&] {
    // The copied pointer keeps the back-end alive through both reports, even if one of them
    // replaces it. A throw from the first skips the second.
    if (auto b = TheBackend()) {
      b->ReportCustomEvent(name, {});
      b->ReportEvent(name, {});
    }
  });
}

void Analytics::LogEvent(const std::string& message, const AnalyticsParams& eventdata) {
  Safely([&] {
    if (auto b = TheBackend()) b->ReportEvent(message, eventdata);
  });
}

void Analytics::LogEventString(const std::string& name, const std::string& parameterName, const std::string& data) {
  Safely([&] {
    if (auto b = TheBackend()) b->ReportCustomEvent(name, {{parameterName, data}});
  });
}

void Analytics::StartLevel(int32_t level, Settings::GameMode gameMode) {
  // The level goes out as "level_number" here but as "level" in LevelFinsh, so whoever reads the
  // events needs both keys.
  LogEvent("level_start", {{"level_number", level}, {"game_mode", NameOf(gameMode)}});
}

void Analytics::StartLevel(Settings::GameMode gameMode, Settings::Difficulty difficulty) {
  LogEvent("level_start", {{"difficulty", NameOf(difficulty)}, {"game_mode", NameOf(gameMode)}});
}

void Analytics::StartLevel(Settings::GameMode gameMode) { LogEvent("level_start", {{"game_mode", NameOf(gameMode)}}); }

void Analytics::LevelFinsh(const std::string& result, int32_t level, Settings::GameMode gameMode) {
  LogEvent("level_finish", {{"level", level}, {"game_mode", NameOf(gameMode)}, {"result", result}});
}

void Analytics::LevelFinsh(const std::string& result, Settings::GameMode gameMode, Settings::Difficulty difficulty) {
  LogEvent("level_finish", {{"difficulty", NameOf(difficulty)}, {"game_mode", NameOf(gameMode)}, {"result", result}});
}

void Analytics::LevelFinsh(Settings::GameMode gameMode) { LogEvent("level_finish", {{"game_mode", NameOf(gameMode)}}); }

void Analytics::Revive(Settings::GameMode gameMode) { LogEvent("revive", {{"game_mode", NameOf(gameMode)}}); }

// The event is named "support", not "bonus".
void Analytics::Bonus(Settings::GameMode gameMode) { LogEvent("support", {{"game_mode", NameOf(gameMode)}}); }

void Analytics::BuyBall(const std::string& id) { LogEvent("buy_ball", {{"id", id}}); }

void Analytics::BuyJoystick(const std::string& id) { LogEvent("buy_joystick", {{"id", id}}); }
