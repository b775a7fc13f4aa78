#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace services::server {

class HouseAds;
class Router;

// How the ad network answers, so that a server can be told to let ads fail.
struct AdServing {
  double fillRate = 1.0;  // the share of requests that get an ad, 0 to 1
  int latencyMs = 0;      // how long each answer waits before it goes
  std::uint64_t seed = 1;  // the fill draws: the same seed gives the same fills and no-fills
  // Waits out the latency; tests put in one of their own.
  std::function<void(int ms)> wait;
};

// GET /v1/ads/{format}?unit=UNIT&npa=0|1: one house ad that serves the format, or a no-fill. It
// asks for no token: an ad request must not say who the player is, and it may come before the
// player has been asked for consent. Returns how to change the fill rate while it serves.
std::function<void(double)> AddAdRoutes(Router& routes, std::shared_ptr<const HouseAds> ads, AdServing serving);

}  // namespace services::server
