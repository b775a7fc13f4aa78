#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "game/core/Settings.h"

using AnalyticsValue = std::variant<int32_t, int64_t, double, bool, std::string>;
// Parameters in the order they were added; back-ends that keep maps may reorder them.
using AnalyticsParams = std::vector<std::pair<std::string, AnalyticsValue>>;

// Where events go: the mobile analytics service (named events with parameters) and the
// engine's own analytics (custom events).
class IAnalyticsBackend {
 public:
  virtual ~IAnalyticsBackend() = default;
  virtual void ReportEvent(const std::string& name, const AnalyticsParams& params) = 0;
  virtual void ReportCustomEvent(const std::string& name, const AnalyticsParams& params) = 0;
};

// Keeps every event, for tests and for the headless runner's reports.
class RecordingAnalytics : public IAnalyticsBackend {
 public:
  struct Event {
    std::string name;
    AnalyticsParams params;
    bool custom = false;
  };
  void ReportEvent(const std::string& name, const AnalyticsParams& params) override {
    events.push_back({name, params, false});
  }
  void ReportCustomEvent(const std::string& name, const AnalyticsParams& params) override {
    events.push_back({name, params, true});
  }
  std::vector<Event> events;
};

// Gameplay moments as named events. Reporting never disturbs the game: errors are swallowed.
class Analytics {
 public:
  static void SetBackend(std::shared_ptr<IAnalyticsBackend> backend);
  static std::shared_ptr<IAnalyticsBackend> Backend();

  static void LogEvent(const std::string& name);
  static void LogEvent(const std::string& message, const AnalyticsParams& eventdata);
  static void LogEventString(const std::string& name, const std::string& parameterName, const std::string& data);

  static void StartLevel(int32_t level, Settings::GameMode gameMode);
  static void StartLevel(Settings::GameMode gameMode, Settings::Difficulty difficulty);
  static void StartLevel(Settings::GameMode gameMode);
  static void LevelFinsh(const std::string& result, int32_t level, Settings::GameMode gameMode);
  static void LevelFinsh(const std::string& result, Settings::GameMode gameMode, Settings::Difficulty difficulty);
  static void LevelFinsh(Settings::GameMode gameMode);
  static void Revive(Settings::GameMode gameMode);
  static void Bonus(Settings::GameMode gameMode);
  static void BuyBall(const std::string& id);
  static void BuyJoystick(const std::string& id);
};
