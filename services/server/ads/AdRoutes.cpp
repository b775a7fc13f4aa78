/*
 * Answers ad requests with a house ad or a no-fill. The handler checks the format and the query,
 * asks an AdPicker for a creative, waits out the set latency and writes the record. The route and
 * the function returned to the caller share one picker, so a new fill rate applies from the next
 * draw.
 */
#include "services/server/ads/AdRoutes.h"

#include <httplib.h>

#include <array>
#include <chrono>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "services/api/AdRecords.h"
#include "services/server/Routes.h"
#include "services/server/ads/HouseAds.h"

namespace services::server {

namespace {

// The fill draws and the turn of each format's creatives, shared by the pool's threads.
class AdPicker {
 public:
  AdPicker(std::shared_ptr<const HouseAds> ads, double fillRate, std::uint64_t seed)
      : ads_(std::move(ads)), fillRate_(fillRate), random_(seed) {}

  std::optional<api::AdCreative> Pick(api::AdFormat format) {
    // Read outside the lock, as the ads are const and ads_ is never reassigned.
    std::vector<const HouseAd*> serving = ads_->For(format);
    std::lock_guard lock(mutex_);
    // Drawn for every request, so a seed gives one sequence whatever the formats asked.
    const bool fill = std::uniform_real_distribution<double>(0.0, 1.0)(random_) < fillRate_;
    // Draws lie in [0, 1), so a rate of 0 never fills and a rate of 1 fills whenever the format
    // has a creative. A no-fill does not use up a turn.
    if (!fill || serving.empty()) return std::nullopt;
    // Each format counts for itself: three creatives are served as 0, 1, 2, 0. The array has three
    // places, so a format's enum value must stay below 3.
    std::size_t& turn = turns_[static_cast<std::size_t>(format)];
    const HouseAd* ad = serving[turn % serving.size()];
    ++turn;
    return ad->ServedAs(format);
  }

  void SetFillRate(double fillRate) {
    std::lock_guard lock(mutex_);
    fillRate_ = fillRate;
  }

 private:
  std::shared_ptr<const HouseAds> ads_;
  double fillRate_;
  // Guards fillRate_, random_ and turns_.
  std::mutex mutex_;
  std::mt19937_64 random_;
  std::array<std::size_t, 3> turns_{};
};

// An absent parameter and an empty one both give an empty text; callers that must tell them apart
// ask has_param.
std::string QueryValue(const Call& call, const char* name) {
  return call.http.has_param(name) ? call.http.get_param_value(name) : std::string();
}

}  // namespace

std::function<void(double)> AddAdRoutes(Router& routes, std::shared_ptr<const HouseAds> ads, AdServing serving) {
  auto picker = std::make_shared<AdPicker>(std::move(ads), serving.fillRate, serving.seed);
  std::function<void(int)> wait = serving.wait ? serving.wait : [](int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  };
  const int latencyMs = serving.latencyMs;
  routes.Add(Method::Get, "/v1/ads/([^/]{1,64})", RouteRules::Open(), [picker, wait, latencyMs](Call& call) {
    std::optional<api::AdFormat> format = api::FromWire<api::AdFormat>(call.PathPart(0));
    if (!format) throw ServiceError(api::ErrorCode::NotFound, "no such ad format (banner, interstitial or rewarded)");
    if (!call.http.has_param("unit")) throw ServiceError(api::ErrorCode::InvalidField, "unit: missing");
    if (std::optional<api::Error> fault = api::TextFault(QueryValue(call, "unit"), api::rules::kAdUnit)) {
      throw ServiceError(fault->code, "unit: " + fault->message);
    }
    const std::string npa = QueryValue(call, "npa");
    // A bare "npa=" is refused, while leaving it out is allowed and counts as personalised.
    if (call.http.has_param("npa") && npa != "0" && npa != "1") {
      throw ServiceError(api::ErrorCode::InvalidField, "npa: not 0 or 1");
    }
    api::AdResponse answer;
    answer.creative = picker->Pick(*format);
    answer.filled = answer.creative.has_value();
    answer.personalised = npa != "1";
    // The picker's lock is free again by now, so a waiting answer holds its thread but no other
    // pick. No-fills wait too.
    if (latencyMs > 0) wait(latencyMs);
    return api::ToJson(answer);
  });
  return [picker](double fillRate) { picker->SetFillRate(fillRate); };
}

}  // namespace services::server
