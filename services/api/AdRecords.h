#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "services/api/FieldReader.h"
#include "services/api/Limits.h"
#include "services/api/Timestamp.h"
#include "services/api/Wire.h"

// The records of the ad network, the consent module and the analytics intake: the half of the
// services that a free game's ads, privacy flow and event reports stand on.
namespace services::api {

inline constexpr std::size_t kMaxAdUnitBytes = 128;
inline constexpr std::size_t kMaxCreativeTextBytes = 512;
inline constexpr std::size_t kMaxAppIdBytes = 128;
inline constexpr std::size_t kMaxTestDevices = 16;
// One batch of analytics events stays well inside a request body.
inline constexpr std::size_t kMaxAnalyticsBatch = 100;
inline constexpr std::size_t kMaxAnalyticsParams = 25;
inline constexpr std::size_t kMaxAnalyticsNameBytes = 40;
inline constexpr std::size_t kMaxAnalyticsTextBytes = 100;
// Client-made event ids: 32 hex digits.
inline constexpr std::size_t kAnalyticsEventIdLength = 32;
inline constexpr std::string_view kHexAlphabet = "0123456789abcdef";
inline constexpr std::string_view kAnalyticsNameAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_";
inline constexpr std::string_view kColourAlphabet = "#0123456789abcdefABCDEF";

namespace rules {
inline constexpr TextRule kAdUnit{.minLength = 1, .maxLength = kMaxAdUnitBytes};
inline constexpr TextRule kAppId{.maxLength = kMaxAppIdBytes};
inline constexpr TextRule kCreativeId{.minLength = 1, .maxLength = 64, .alphabet = kIdAlphabet};
inline constexpr TextRule kCreativeText{.maxLength = kMaxCreativeTextBytes};
inline constexpr TextRule kColour{.minLength = 7, .maxLength = 7, .alphabet = kColourAlphabet};
inline constexpr TextRule kRegion{.minLength = 1, .maxLength = 16, .alphabet = kIdAlphabet};
inline constexpr TextRule kEventId{
    .minLength = kAnalyticsEventIdLength, .maxLength = kAnalyticsEventIdLength, .alphabet = kHexAlphabet};
inline constexpr TextRule kEventName{.minLength = 1, .maxLength = kMaxAnalyticsNameBytes, .alphabet = kAnalyticsNameAlphabet};
inline constexpr TextRule kEventText{.maxLength = kMaxAnalyticsTextBytes};
}  // namespace rules

// Wire values, fixed: they name the route's format too (GET /v1/ads/{format}).
enum class AdFormat { Banner = 0, Interstitial = 1, Rewarded = 2 };

template <>
struct WireNames<AdFormat> {
  static constexpr std::array<std::string_view, 3> names = {"banner", "interstitial", "rewarded"};
};

// ---- Ads: GET /v1/ads/{format}?unit=UNIT&npa=0|1

// One house ad as the network serves it; the game's look is drawn from these fields alone.
struct AdCreative {
  std::string id;
  std::string title;
  std::string body;
  std::string action;      // the call to action on its button
  std::string accent;      // "#rrggbb"
  std::string background;  // "#rrggbb"
  std::string art;         // what is drawn beside the text: "puck", "paddle", "trophy", "coins", "board"
  // Seconds: a rewarded video's length, an interstitial's wait before it may be closed. Banners: 0.
  int seconds = 0;
  bool operator==(const AdCreative&) const = default;
};

struct AdResponse {
  bool filled = false;
  std::optional<AdCreative> creative;  // present when filled
  bool personalised = false;           // what the request asked for, echoed
  bool operator==(const AdResponse&) const = default;
};

// ---- Consent: POST /v1/consent/info, GET /v1/consent/form

struct ConsentInfoRequest {
  std::string appId;
  bool underAgeOfConsent = false;
  // 0 disabled (the server's region setting holds), 1 as if in a consent region, 2 as if not.
  int debugGeography = 0;
  std::vector<std::string> testDeviceIds;
  bool operator==(const ConsentInfoRequest&) const = default;
};

struct ConsentInfoResponse {
  bool consentRequired = false;
  bool formAvailable = false;
  std::string region;  // the region the answer was given for
  bool operator==(const ConsentInfoResponse&) const = default;
};

struct ConsentFormRecord {
  std::string title;
  std::string body;
  std::string consentLabel;
  std::string refuseLabel;
  bool operator==(const ConsentFormRecord&) const = default;
};

// ---- Analytics: POST /v1/analytics/events (signed in; the token names the player)

using AnalyticsParamValue = std::variant<std::int64_t, double, bool, std::string>;

struct AnalyticsEventRecord {
  std::string id;  // made by the client once, so a batch sent again is stored once
  std::string name;
  Timestamp time{};
  // Parameters keep the order they were added in.
  std::vector<std::pair<std::string, AnalyticsParamValue>> params;
  bool operator==(const AnalyticsEventRecord&) const = default;
};

struct AnalyticsBatchRequest {
  std::vector<AnalyticsEventRecord> events;
  bool operator==(const AnalyticsBatchRequest&) const = default;
};

struct AnalyticsBatchResponse {
  int accepted = 0;    // stored now
  int duplicates = 0;  // stored before, by an earlier sending of the same event
  bool operator==(const AnalyticsBatchResponse&) const = default;
};

void ReadFields(FieldReader& r, AdCreative& out);
void ReadFields(FieldReader& r, AdResponse& out);
void ReadFields(FieldReader& r, ConsentInfoRequest& out);
void ReadFields(FieldReader& r, ConsentInfoResponse& out);
void ReadFields(FieldReader& r, ConsentFormRecord& out);
void ReadFields(FieldReader& r, AnalyticsEventRecord& out);
void ReadFields(FieldReader& r, AnalyticsBatchRequest& out);
void ReadFields(FieldReader& r, AnalyticsBatchResponse& out);

Json ToJson(const AdCreative& in);
Json ToJson(const AdResponse& in);
Json ToJson(const ConsentInfoRequest& in);
Json ToJson(const ConsentInfoResponse& in);
Json ToJson(const ConsentFormRecord& in);
Json ToJson(const AnalyticsEventRecord& in);
Json ToJson(const AnalyticsBatchRequest& in);
Json ToJson(const AnalyticsBatchResponse& in);

}  // namespace services::api
