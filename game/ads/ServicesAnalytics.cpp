/*
 * Converts the game's typed event parameters into the key and value pairs the analytics client
 * records, in their original order. Custom events take the same path.
 */
#include "game/ads/ServicesAnalytics.h"

#include "services/client/AnalyticsClient.h"

void ServicesAnalytics::ReportEvent(const std::string& name, const AnalyticsParams& params) {
  std::vector<std::pair<std::string, services::api::AnalyticsParamValue>> wire;
  wire.reserve(params.size());
  for (const auto& [key, value] : params) {
    std::visit(
        [&wire, &key](const auto& v) {
          using V = std::decay_t<decltype(v)>;
          // A 32-bit integer is widened to the 64-bit one by an explicit cast; the other types go
          // in unchanged.
          if constexpr (std::is_same_v<V, int32_t>) {
            wire.emplace_back(key, static_cast<std::int64_t>(v));
          } else {
            wire.emplace_back(key, v);
          }
        },
        value);
  }
  services::client::AnalyticsClient::Of(app_).Record(name, std::move(wire));
}

void ServicesAnalytics::ReportCustomEvent(const std::string& name, const AnalyticsParams& params) { ReportEvent(name, params); }
