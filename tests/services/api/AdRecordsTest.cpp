/*
 * Sends ad, consent and analytics records through JSON text and back and expects equal values,
 * then checks that the readers refuse bodies that break a single rule. The fixtures build valid
 * records. The round-trip tests write and parse them, while the refusal test overwrites one field
 * of their JSON so that only that field can be the cause. The last checks sit just inside the
 * limits, so a reader that refused everything would fail too.
 */
#include "services/api/AdRecords.h"

#include <gtest/gtest.h>

#include <string>

namespace services::api {
namespace {

using namespace std::chrono;

// The 250 milliseconds make a time format that dropped the fraction fail the round trip.
const Timestamp kEvening = sys_days{year{2026} / December / 24} + hours{19} + milliseconds{250};

AdCreative Creative() {
  return {"insane-bot", "Beat the Insane bot", "It never blinks.", "Face it", "#ff3d7f", "#0b1630", "paddle", 15};
}

// The id comes from the caller, so the refusal tests can start from an event that is valid in
// every field.
AnalyticsEventRecord Event(std::string id) {
  AnalyticsEventRecord event;
  event.id = std::move(id);
  event.name = "match_end";
  event.time = kEvening;
  // Out of alphabetical order, so a reader that sorts keys is caught.
  event.params = {{"winner", std::string("player")}, {"score", std::int64_t{7}}, {"ratio", 0.25}, {"online", false}};
  return event;
}

// Repeats one digit to the exact length the reader demands. Callers pass 'a' to 'f', which are
// valid lower-case hex.
std::string EventId(char digit) { return std::string(kAnalyticsEventIdLength, digit); }

template <class T>
T RoundTrip(const T& record) {
  Result<T> read = ParseRecord<T>(Dump(ToJson(record)));
  EXPECT_TRUE(read) << read.error().message;
  // A failed read gives a default record, so the caller's comparison still runs without touching a
  // missing value.
  return read ? *read : T{};
}

TEST(AdRecords, EveryRecordReadsBackAsWritten) {
  EXPECT_EQ(RoundTrip(AdResponse{true, Creative(), true}), (AdResponse{true, Creative(), true}));
  // Without a creative the answer reads only because filled is false; the refusal test covers the
  // opposite.
  EXPECT_EQ(RoundTrip(AdResponse{false, std::nullopt, false}), (AdResponse{false, std::nullopt, false}));
  EXPECT_EQ(RoundTrip(ConsentInfoRequest{"app", true, 2, {"device-1"}}), (ConsentInfoRequest{"app", true, 2, {"device-1"}}));
  EXPECT_EQ(RoundTrip(ConsentInfoResponse{true, true, "eea"}), (ConsentInfoResponse{true, true, "eea"}));
  // The line break must survive being escaped in the JSON text and must not be refused as a
  // control character.
  const ConsentFormRecord form{"Your privacy", "Two lines:\nsecond.", "Consent", "Do not consent"};
  EXPECT_EQ(RoundTrip(form), form);
  const AnalyticsBatchRequest batch{{Event(EventId('a')), Event(EventId('b'))}};
  EXPECT_EQ(RoundTrip(batch), batch);
  EXPECT_EQ(RoundTrip(AnalyticsBatchResponse{3, 97}), (AnalyticsBatchResponse{3, 97}));
}

TEST(AdRecords, EventParametersKeepTheirOrderAndKind) {
  const AnalyticsEventRecord read = RoundTrip(Event(EventId('c')));
  // Stops the test here if a parameter is lost, since the lines below index up to 3.
  ASSERT_EQ(read.params.size(), 4u);
  EXPECT_EQ(read.params[0].first, "winner");
  EXPECT_EQ(read.params[1].first, "score");
  // 7 must come back as an integer, not as the double 7.0, though JSON has one number type.
  EXPECT_TRUE(std::holds_alternative<std::int64_t>(read.params[1].second));
  EXPECT_TRUE(std::holds_alternative<double>(read.params[2].second));
  EXPECT_TRUE(std::holds_alternative<bool>(read.params[3].second));
}

TEST(AdRecords, RefusesWhatTheGameCouldNotShowOrStore) {
  auto creativeWith = [](const char* field, Json value) {
    Json body = ToJson(AdResponse{true, Creative(), true});
    body["creative"][field] = std::move(value);
    return body;
  };
  // Wraps the altered event in a batch of one, since the batch is what gets read.
  auto eventWith = [](const char* field, Json value) {
    Json event = ToJson(Event(EventId('d')));
    event[field] = std::move(value);
    return Json{{"events", Json::array({event})}};
  };
  Json tooMany = ToJson(AnalyticsBatchRequest{std::vector<AnalyticsEventRecord>(kMaxAnalyticsBatch + 1, Event(EventId('e')))});
  Json filledWithout = {{"filled", true}, {"personalised", true}};
  struct Case {
    const char* name;
    // A plain function pointer, so the two readers below must capture nothing.
    bool (*read)(const Json&);
    Json body;
  };
  auto readsAd = [](const Json& body) { return ReadRecord<AdResponse>(body).ok(); };
  auto readsBatch = [](const Json& body) { return ReadRecord<AnalyticsBatchRequest>(body).ok(); };
  // Bad colours such as "#12#456" keep the full seven characters, so a length check alone would
  // let them pass. Likewise 121 seconds is one past the limit.
  const Case cases[] = {
      {"colour without '#'", readsAd, creativeWith("accent", "1234567")},
      {"colour with a second '#'", readsAd, creativeWith("background", "#12#456")},
      {"colour with a letter past f", readsAd, creativeWith("accent", "#12345g")},
      {"short colour", readsAd, creativeWith("accent", "#12345")},
      {"seconds past two minutes", readsAd, creativeWith("seconds", 121)},
      {"a filled answer without a creative", readsAd, filledWithout},
      {"a nested object as a parameter", readsBatch, eventWith("params", {{"board", {{"id", 3}}}})},
      {"a list as a parameter", readsBatch, eventWith("params", {{"boards", {1, 2}}})},
      {"a parameter name with a space", readsBatch, eventWith("params", {{"two words", 1}})},
      {"101 events", readsBatch, tooMany},
      {"no events", readsBatch, Json{{"events", Json::array()}}},
      {"an event id of upper-case hex", readsBatch, eventWith("id", std::string(kAnalyticsEventIdLength, 'A'))},
      {"an event id one digit short", readsBatch, eventWith("id", std::string(kAnalyticsEventIdLength - 1, 'a'))},
      {"an event name with a dash", readsBatch, eventWith("name", "match-end")},
      {"an event time that is not a moment", readsBatch, eventWith("time", "yesterday")},
  };
  for (const Case& c : cases) EXPECT_FALSE(c.read(c.body)) << c.name;
  // The same records just inside the limits read.
  EXPECT_TRUE(readsAd(creativeWith("accent", "#A0b1C2")));
  // All these events share one id, so repeated ids within a batch are accepted.
  EXPECT_TRUE(readsBatch(ToJson(AnalyticsBatchRequest{std::vector<AnalyticsEventRecord>(kMaxAnalyticsBatch, Event(EventId('f')))})));
}

}  // namespace
}  // namespace services::api
