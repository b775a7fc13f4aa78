/*
 * Turns the ad, consent and analytics records into JSON and back, with one ReadFields and one
 * ToJson per record. ReadFields hands each member and its rule to the FieldReader, which carries
 * the failure state, so checks that depend on fields already read run only while r.ok() holds.
 * ToJson checks nothing and writes what the record holds. Batches and filled ad answers are
 * written through the ToJson of the records inside them.
 */
#include "services/api/AdRecords.h"

#include <cmath>
#include <utility>

namespace services::api {

void ReadFields(FieldReader& r, AdCreative& out) {
  r.Field("id", out.id, rules::kCreativeId);
  r.Field("title", out.title, rules::kCreativeText);
  r.Field("body", out.body, rules::kCreativeText);
  r.Field("action", out.action, rules::kCreativeText);
  r.Field("accent", out.accent, rules::kColour);
  r.Field("background", out.background, rules::kColour);
  // The alphabet lets '#' in anywhere; a colour has it first and only there.
  for (const auto& [name, colour] : {std::pair{"accent", &out.accent}, std::pair{"background", &out.background}}) {
    // rfind gives the last '#', so 0 proves it is both first and alone: "#12#456" passes the
    // length and alphabet rules but gives 3, and a text without '#' gives npos.
    if (r.ok() && colour->rfind('#') != 0) r.Fail(name, "not a colour \"#rrggbb\"");
  }
  r.Field("art", out.art, rules::kCreativeText);
  r.Field("seconds", out.seconds, 0, 120);
}

Json ToJson(const AdCreative& in) {
  return {{"id", in.id},         {"title", in.title},           {"body", in.body},
          {"action", in.action}, {"accent", in.accent},         {"background", in.background},
          {"art", in.art},       {"seconds", in.seconds}};
}

void ReadFields(FieldReader& r, AdResponse& out) {
  r.Field("filled", out.filled);
  r.Field("creative", out.creative);
  r.FieldOr("personalised", out.personalised);
  // Checked in one direction only: an unfilled answer may still carry a creative.
  if (r.ok() && out.filled && !out.creative) r.Fail("creative", "missing from a filled answer");
}

Json ToJson(const AdResponse& in) {
  Json out = {{"filled", in.filled}};
  // Without a creative the key is left out, not written as null.
  if (in.creative) out["creative"] = ToJson(*in.creative);
  out["personalised"] = in.personalised;
  return out;
}

void ReadFields(FieldReader& r, ConsentInfoRequest& out) {
  r.FieldOr("appId", out.appId, rules::kAppId);
  r.FieldOr("underAgeOfConsent", out.underAgeOfConsent);
  r.FieldOr("debugGeography", out.debugGeography, 0, 2);
  // Device ids share the app id's rule, at most 128 bytes each, and at most 16 are taken.
  r.FieldOr("testDeviceIds", out.testDeviceIds, kMaxTestDevices, rules::kAppId);
}

Json ToJson(const ConsentInfoRequest& in) {
  return {{"appId", in.appId},
          {"underAgeOfConsent", in.underAgeOfConsent},
          {"debugGeography", in.debugGeography},
          {"testDeviceIds", in.testDeviceIds}};
}

void ReadFields(FieldReader& r, ConsentInfoResponse& out) {
  r.Field("consentRequired", out.consentRequired);
  r.Field("formAvailable", out.formAvailable);
  r.Field("region", out.region, rules::kRegion);
}

Json ToJson(const ConsentInfoResponse& in) {
  return {{"consentRequired", in.consentRequired}, {"formAvailable", in.formAvailable}, {"region", in.region}};
}

void ReadFields(FieldReader& r, ConsentFormRecord& out) {
  r.Field("title", out.title, rules::kCreativeText);
  // The body has a rule of its own because it is longer than the 512 bytes of creative text and
  // may hold control characters such as line breaks.
  r.Field("body", out.body, TextRule{.maxLength = 4096, .controlsAllowed = true});
  r.Field("consentLabel", out.consentLabel, rules::kCreativeText);
  r.Field("refuseLabel", out.refuseLabel, rules::kCreativeText);
}

Json ToJson(const ConsentFormRecord& in) {
  return {{"title", in.title}, {"body", in.body}, {"consentLabel", in.consentLabel}, {"refuseLabel", in.refuseLabel}};
}

namespace {

// Parameters are scalars only: what an event says, never a nested document.
void ReadParams(FieldReader& r, std::vector<std::pair<std::string, AnalyticsParamValue>>& out) {
  // Entries are appended as they pass, so after a failure out may hold the earlier ones; callers
  // must look at r.ok().
  out.clear();
  const Json* params = r.Find("params");
  // Absent and null both mean no parameters and are not errors.
  if (params == nullptr || params->is_null()) return;
  if (!params->is_object()) return r.Fail("params", "not an object");
  if (params->size() > kMaxAnalyticsParams) return r.Fail("params", "more than 25 parameters");
  for (const auto& [key, value] : params->items()) {
    std::string name;
    // The key is wrapped as a JSON string so the event name rule can check it. That temporary
    // lasts only for this statement, so Read stays chained to At.
    r.At("params", Json(key)).Read(name, rules::kEventName);
    if (!r.ok()) return;
    if (value.is_boolean()) {
      out.emplace_back(key, value.get<bool>());
    } else if (value.is_number_integer()) {
      // is_number_integer is true for unsigned values too, and 9223372036854775808 would turn
      // negative as an int64. The unsigned test comes first, since -1 read as uint64 would look
      // too large.
      if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
        return r.Fail("params", "an integer out of range");
      }
      out.emplace_back(key, value.get<std::int64_t>());
    } else if (value.is_number_float()) {
      // The JSON number's own type decides: 3 is stored as an int64, 3.0 as a double.
      double number = value.get<double>();
      if (!std::isfinite(number)) return r.Fail("params", "a number that is not finite");
      out.emplace_back(key, number);
    } else if (value.is_string()) {
      std::string text;
      r.At("params", value).Read(text, rules::kEventText);
      if (!r.ok()) return;
      out.emplace_back(key, std::move(text));
    } else {
      // Null lands here along with arrays and objects, so a single parameter may not be null
      // although the whole of params may.
      return r.Fail("params", "a value that is not a number, flag or text");
    }
  }
}

}  // namespace

void ReadFields(FieldReader& r, AnalyticsEventRecord& out) {
  r.Field("id", out.id, rules::kEventId);
  r.Field("name", out.name, rules::kEventName);
  r.Field("time", out.time);
  if (r.ok()) ReadParams(r, out.params);
}

Json ToJson(const AnalyticsEventRecord& in) {
  // Starts as an object so that an event without parameters writes {} and not null.
  Json params = Json::object();
  for (const auto& [key, value] : in.params) {
    // Assigns the type the variant holds, so a flag stays a flag. A name listed twice keeps its
    // last value.
    std::visit([&params, &key](const auto& v) { params[key] = v; }, value);
  }
  return {{"id", in.id}, {"name", in.name}, {"time", FormatTimestamp(in.time)}, {"params", std::move(params)}};
}

void ReadFields(FieldReader& r, AnalyticsBatchRequest& out) {
  r.Field("events", out.events, kMaxAnalyticsBatch);
  if (r.ok() && out.events.empty()) r.Fail("events", "empty");
}

Json ToJson(const AnalyticsBatchRequest& in) {
  // Starts as an array so that no events would write [] and not null.
  Json events = Json::array();
  for (const AnalyticsEventRecord& event : in.events) events.push_back(ToJson(event));
  return {{"events", std::move(events)}};
}

void ReadFields(FieldReader& r, AnalyticsBatchResponse& out) {
  r.Field("accepted", out.accepted, 0, static_cast<int>(kMaxAnalyticsBatch));
  r.Field("duplicates", out.duplicates, 0, static_cast<int>(kMaxAnalyticsBatch));
}

Json ToJson(const AnalyticsBatchResponse& in) { return {{"accepted", in.accepted}, {"duplicates", in.duplicates}}; }

}  // namespace services::api
