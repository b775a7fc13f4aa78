#pragma once

namespace services::server {

class AnalyticsIntake;
class Router;

// POST /v1/analytics/events: a batch of the player's events, stored under the id the bearer
// token names.
void AddAnalyticsRoutes(Router& routes, AnalyticsIntake& intake);

}  // namespace services::server
