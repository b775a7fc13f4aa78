#pragma once

#include "game/ads/Analytics.h"

namespace engine {
class Application;
}

// The game's analytics back-end: every event, with its parameters in order, goes to the
// services' analytics intake through the application's queue, and nowhere else.
class ServicesAnalytics : public IAnalyticsBackend {
 public:
  explicit ServicesAnalytics(engine::Application& app) : app_(app) {}
  void ReportEvent(const std::string& name, const AnalyticsParams& params) override;
  // The engine's custom events take the same road; nothing in the game sends one.
  void ReportCustomEvent(const std::string& name, const AnalyticsParams& params) override;

 private:
  engine::Application& app_;
};
