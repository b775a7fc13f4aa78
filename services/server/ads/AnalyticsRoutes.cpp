/*
 * Registers the route that hands a signed-in player's batch to the intake and answers with its
 * accepted and duplicate counts. The handler keeps a reference, so the intake must outlive the
 * routes.
 */
#include "services/server/ads/AnalyticsRoutes.h"

#include <chrono>

#include "services/api/AdRecords.h"
#include "services/server/Routes.h"
#include "services/server/ads/AnalyticsIntake.h"

namespace services::server {

void AddAnalyticsRoutes(Router& routes, AnalyticsIntake& intake) {
  routes.Add(Method::Post, "/v1/analytics/events", RouteRules::SignedIn(std::nullopt, true), [&intake](Call& call) {
    auto batch = ReadBody<api::AnalyticsBatchRequest>(call);
    // The whole batch shares this one received time.
    const api::Timestamp received{std::chrono::milliseconds(call.nowMs)};
    return api::ToJson(intake.Store(call.playerId, batch.events, received));
  });
}

}  // namespace services::server
