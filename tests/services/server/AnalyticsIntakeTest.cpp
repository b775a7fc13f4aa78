/*
 * Checks that analytics events are stored once per player and counted per UTC day and name. The
 * intake tests call Store and Summary directly, mostly without a data folder, and one opens the
 * database file with SQLite to look at a stored row. The route test signs a player in over HTTP
 * and sends batches with that session token. Shared helpers number the event ids, so sending the
 * same numbers again produces duplicates.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "services/api/AdRecords.h"
#include "services/server/ServicesServer.h"
#include "services/server/ads/AnalyticsIntake.h"
#include "support/ScratchFolder.h"

namespace services::server {
namespace {

using namespace std::chrono;
using api::AnalyticsEventRecord;
using api::Timestamp;
using enginetest::ScratchFolder;

// One millisecond before midnight UTC, and below it midnight itself, so that events lie on either
// side of a day boundary.
const Timestamp kLastMinute = sys_days{year{2026} / December / 24} + hours{23} + minutes{59} + milliseconds{59'999};
const Timestamp kMidnight = sys_days{year{2026} / December / 25};

// Event ids as a game makes them: 32 hex digits, here numbered.
std::string EventId(int n) {
  // Zeros fill the front up to the fixed length, so 12 becomes thirty zeros and then 12. The
  // number must not be negative, as a minus sign is no hex digit.
  std::string hex = std::to_string(n);
  return std::string(api::kAnalyticsEventIdLength - hex.size(), '0') + hex;
}

AnalyticsEventRecord Event(int n, std::string name, Timestamp time,
                           std::vector<std::pair<std::string, api::AnalyticsParamValue>> params = {}) {
  return {EventId(n), std::move(name), time, std::move(params)};
}

// Gives the same ids 1 to 4 at each call, with two events on each day; the expected counts rest on
// both.
std::vector<AnalyticsEventRecord> Batch() {
  return {Event(1, "match_end", kLastMinute, {{"winner", std::string("bot")}, {"score", std::int64_t{7}}}),
          Event(2, "match_start", kLastMinute), Event(3, "match_end", kMidnight), Event(4, "ad_shown", kMidnight)};
}

TEST(AnalyticsIntake, StoresEachPlayersEventOnceAndCountsTheRestAsDuplicates) {
  AnalyticsIntake intake(std::nullopt);
  const Timestamp now = kMidnight + hours{1};
  EXPECT_EQ(intake.Store("player-a", Batch(), now), (api::AnalyticsBatchResponse{4, 0}));
  EXPECT_EQ(intake.Store("player-a", Batch(), now), (api::AnalyticsBatchResponse{0, 4})) << "the same batch sent again";
  EXPECT_EQ(intake.Store("player-b", Batch(), now), (api::AnalyticsBatchResponse{4, 0}))
      << "another player's game made the same ids";
  // Id 4 is known from the first batch and the second 5 repeats the one before it, so one event is
  // accepted and two are duplicates.
  std::vector<AnalyticsEventRecord> partly = {Event(4, "ad_shown", kMidnight), Event(5, "ad_shown", kMidnight),
                                              Event(5, "ad_shown", kMidnight)};
  EXPECT_EQ(intake.Store("player-a", partly, now), (api::AnalyticsBatchResponse{1, 2}));
}

TEST(AnalyticsIntake, SummaryCountsEventsPerUtcDayAndNameInOrder) {
  AnalyticsIntake intake(std::nullopt);
  intake.Store("player-a", Batch(), kMidnight);
  intake.Store("player-b", Batch(), kMidnight);
  intake.Store("player-b", {Event(9, "ad_shown", kLastMinute)}, kMidnight);
  // Rows are ordered by day and then by name. The day comes from the event's own time: the events
  // of the 24th count there though they were received on the 25th. The twos come from two players
  // sending the same batch, and the single ad_shown is event 9.
  const std::vector<AnalyticsSummaryRow> expected = {
      {"2026-12-24", "ad_shown", 1},  {"2026-12-24", "match_end", 2}, {"2026-12-24", "match_start", 2},
      {"2026-12-25", "ad_shown", 2},  {"2026-12-25", "match_end", 2},
  };
  EXPECT_EQ(intake.Summary(), expected);
}

TEST(AnalyticsIntake, KeepsTimesAndParametersAsCompactJsonInTheirOrder) {
  ScratchFolder data;
  {
    // The inner scope ends the intake before the file is opened below through a separate
    // connection.
    AnalyticsIntake intake(data.path());
    intake.Store("player-a", Batch(), kMidnight + seconds{3});
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((data.path() / "analytics.sqlite").c_str(), &db), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db,
                               "SELECT player_id, name, event_time, received_time, params FROM events WHERE event_id = ?1",
                               -1, &st, nullptr),
            SQLITE_OK);
  const std::string id = EventId(1);
  sqlite3_bind_text(st, 1, id.c_str(), -1, SQLITE_TRANSIENT);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  auto column = [st](int i) { return std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, i))); };
  EXPECT_EQ(column(0), "player-a");
  EXPECT_EQ(column(1), "match_end");
  EXPECT_EQ(column(2), "2026-12-24T23:59:59.999Z");
  EXPECT_EQ(column(3), "2026-12-25T00:00:03.000Z");
  // Winner stays ahead of score, as sent; sorting by key would swap them.
  EXPECT_EQ(column(4), R"({"winner":"bot","score":7})");
  // The statement goes first, because sqlite3_close refuses to close a connection that still has
  // one.
  sqlite3_finalize(st);
  sqlite3_close(db);
}

TEST(AnalyticsIntake, BatchesFromManyThreadsAtOnceAreAllKept) {
  AnalyticsIntake intake(std::nullopt);
  std::atomic<int> accepted{0};
  std::vector<std::thread> senders;
  for (int t = 0; t < 8; ++t) {
    // t is captured by value because the loop goes on changing it while the threads run.
    senders.emplace_back([&intake, &accepted, t] {
      for (int b = 0; b < 10; ++b) {
        std::vector<AnalyticsEventRecord> batch;
        // Each player sends the ids 0 to 49 once, so 8 players times 10 batches times 5 events
        // makes 400 with no duplicates.
        for (int e = 0; e < 5; ++e) batch.push_back(Event(b * 5 + e, "goal", kMidnight));
        accepted += intake.Store("player-" + std::to_string(t), batch, kMidnight).accepted;
      }
    });
  }
  for (std::thread& sender : senders) sender.join();
  EXPECT_EQ(accepted.load(), 400);
  EXPECT_EQ(intake.Summary(), (std::vector<AnalyticsSummaryRow>{{"2026-12-25", "goal", 400}}));
}

TEST(AnalyticsIntake, ASummaryOfAFileThatIsMissingOrNotADatabaseIsRefused) {
  ScratchFolder data;
  EXPECT_THROW(ReadAnalyticsSummary(data.path() / "analytics.sqlite"), std::runtime_error);
  EXPECT_FALSE(std::filesystem::exists(data.path() / "analytics.sqlite")) << "reading never makes the file";
  data.Write("analytics.sqlite", "these are not the pages of a database, only some text that is long enough");
  EXPECT_THROW(ReadAnalyticsSummary(data.path() / "analytics.sqlite"), std::runtime_error);
}

// The route, on a real server that keeps its data in a folder.
struct AnalyticsServer {
  explicit AnalyticsServer(const std::filesystem::path& data) {
    ServerOptions options;
    options.port = 0;
    options.threads = 4;
    options.dataFolder = data;
    // The clock stands still at 02:00 on 25 December, two hours after the latest event, so nothing
    // here depends on the real date.
    options.clockMs = [] { return duration_cast<milliseconds>((kMidnight + hours{2}).time_since_epoch()).count(); };
    server = std::make_unique<ServicesServer>(options);
    std::string error;
    if (!server->Start(error)) throw std::runtime_error(error);
    client = std::make_unique<httplib::Client>("127.0.0.1", server->Port());
  }
  // An empty token signs in a new player. Passing the token of an earlier sign-in keeps the same
  // player, which the restart test depends on.
  std::string SignIn(const std::string& token = {}) {
    nlohmann::json request = {{"profile", "player"}};
    if (!token.empty()) request["sessionToken"] = token;
    auto res = client->Post("/v1/auth/anonymous", request.dump(), "application/json");
    return nlohmann::json::parse(res->body).at("sessionToken");
  }
  httplib::Result Send(const std::string& token, const std::string& body) {
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    return client->Post("/v1/analytics/events", headers, body, "application/json");
  }

  std::unique_ptr<ServicesServer> server;
  std::unique_ptr<httplib::Client> client;
};

TEST(AnalyticsRoutes, ASignedInPlayersBatchIsKeptOnceAcrossARestart) {
  ScratchFolder data;
  const std::string body = api::Dump(api::ToJson(api::AnalyticsBatchRequest{Batch()}));
  std::string token;
  {
    AnalyticsServer s(data.path());
    token = s.SignIn();
    auto unsigned_ = s.Send("", body);
    ASSERT_TRUE(unsigned_);
    EXPECT_EQ(unsigned_->status, 401);
    auto stored = s.Send(token, body);
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->status, 200) << stored->body;
    // Four accepted also shows that the unsigned batch before it left nothing behind.
    EXPECT_EQ(api::ParseRecord<api::AnalyticsBatchResponse>(stored->body).value(), (api::AnalyticsBatchResponse{4, 0}));
    auto refused = s.Send(token, R"({"events":[{"id":"nothex","name":"goal","time":"2026-12-25T00:00:00Z"}]})");
    EXPECT_EQ(refused->status, 400);
  }
  // The first server is gone by now, so what this one knows must come from the folder.
  AnalyticsServer again(data.path());
  const std::string sameToken = again.SignIn(token);
  auto resent = again.Send(sameToken, body);
  ASSERT_TRUE(resent);
  ASSERT_EQ(resent->status, 200) << resent->body;
  EXPECT_EQ(api::ParseRecord<api::AnalyticsBatchResponse>(resent->body).value(), (api::AnalyticsBatchResponse{0, 4}))
      << "the player keeps their id, so the events are known";
  // Four rows: match_end and match_start on the 24th, match_end and ad_shown on the 25th. A goal
  // stored from the refused batch would add a fifth.
  EXPECT_EQ(again.server->analytics().Summary().size(), 4u);
  EXPECT_EQ(ReadAnalyticsSummary(data.path() / "analytics.sqlite"), again.server->analytics().Summary());
}

}  // namespace
}  // namespace services::server
