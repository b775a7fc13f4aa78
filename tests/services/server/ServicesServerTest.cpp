/*
 * Tests the HTTP server from outside: sign-in, refusals, rate limits, logging, and starting and
 * stopping. Most tests build a Served, whose constructor starts the server and whose clock stands
 * still until the test adds to now. Where a test needs a route with particular rules, it adds one
 * to the running server and calls it with the token from SignIn. Refusals are compared by the
 * numeric code in the JSON body as well as by HTTP status.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/log/Log.h"
#include "services/server/Routes.h"
#include "services/server/ServicesServer.h"

namespace services::server {
namespace {

using api::ErrorCode;

// A real server on a loopback port of its own, with a clock the test moves.
struct Served {
  Served() {
    ServerOptions options;
    options.port = 0;
    options.relayPort = 0;
    options.threads = 4;
    // The lambda reads now through this, so a Served must stay where it was built. Time-based
    // rules then depend on what the test adds, not on how fast it runs.
    options.clockMs = [this] { return now.load(); };
    server = std::make_unique<ServicesServer>(options);
    std::string error;
    // A constructor can't use ASSERT, so a failed start is thrown with the server's message.
    if (!server->Start(error)) throw std::runtime_error(error);
    client = std::make_unique<httplib::Client>("127.0.0.1", server->Port());
  }

  // Without a session token in the body, each call creates a new player and returns that player's
  // token.
  std::string SignIn() {
    auto res = client->Post("/v1/auth/anonymous", R"({"profile":"player"})", "application/json");
    return nlohmann::json::parse(res->body).at("sessionToken");
  }

  // Atomic because the server's threads may read it while the test thread moves it. Declared
  // before the server, so it is ready before the clock is first read and is destroyed after the
  // server.
  std::atomic<int64_t> now{1'000'000};
  std::unique_ptr<ServicesServer> server;
  std::unique_ptr<httplib::Client> client;
};

int CodeOf(const httplib::Result& res) { return nlohmann::json::parse(res->body).at("code").get<int>(); }

TEST(ServicesServer, SignsPlayersInAndKnowsThemAgainByTheirToken) {
  Served s;
  auto status = s.client->Get("/v1/status");
  ASSERT_TRUE(status);
  EXPECT_EQ(status->status, 200);

  auto first = s.client->Post("/v1/auth/anonymous", R"({"profile":"player"})", "application/json");
  ASSERT_TRUE(first);
  ASSERT_EQ(first->status, 200) << first->body;
  nlohmann::json signedIn = nlohmann::json::parse(first->body);
  EXPECT_GT(signedIn.at("expiresIn").get<int64_t>(), 0);
  // The token is what identifies a player: the same profile with the token gives the same
  // playerId, and the same profile without it, as in the last call, gives a new one.
  nlohmann::json again{{"profile", "player"}, {"sessionToken", signedIn.at("sessionToken")}};
  auto second = s.client->Post("/v1/auth/anonymous", again.dump(), "application/json");
  EXPECT_EQ(nlohmann::json::parse(second->body).at("playerId"), signedIn.at("playerId"));
  auto other = s.client->Post("/v1/auth/anonymous", R"({"profile":"player"})", "application/json");
  EXPECT_NE(nlohmann::json::parse(other->body).at("playerId"), signedIn.at("playerId"));
}

TEST(ServicesServer, RefusesWhatIsNotARequestWithItsOwnCodeAndKeepsServing) {
  Served s;
  // Added after Start, so this also shows that a running server takes new routes. Returning the
  // body unchanged lets the last check see that a good request arrives whole.
  s.server->routes().Add(Method::Post, "/v1/test/echo", RouteRules::SignedIn(std::nullopt, true), [](Call& call) { return call.body; });
  const std::string token = s.SignIn();
  const httplib::Headers bearer{{"Authorization", "Bearer " + token}};
  std::string deep(100, '[');
  struct Case {
    const char* name;
    std::string path;
    std::string body;
    httplib::Headers headers;
    int status;
    ErrorCode code;
  };
  // Rows that test the body carry a valid token, so the token check can't be what refuses them. A
  // missing header and an unknown token share status 401 and differ only in code, which is why
  // both are compared.
  const Case cases[] = {
      {"unknown route", "/v1/nowhere", "{}", bearer, 404, ErrorCode::NotFound},
      {"not JSON", "/v1/test/echo", "{oops", bearer, 400, ErrorCode::InvalidJson},
      {"not an object", "/v1/test/echo", "[1,2]", bearer, 400, ErrorCode::InvalidJson},
      {"too deep", "/v1/test/echo", "{\"a\":" + deep + "}", bearer, 400, ErrorCode::InvalidJson},
      {"too large", "/v1/test/echo", "{\"a\":\"" + std::string(70 * 1024, 'x') + "\"}", bearer, 413,
       ErrorCode::BodyTooLarge},
      {"no token", "/v1/test/echo", "{}", {}, 401, ErrorCode::TokenMissing},
      {"bad token", "/v1/test/echo", "{}", {{"Authorization", "Bearer nobody"}}, 401, ErrorCode::TokenInvalid},
      {"sign-in without profile", "/v1/auth/anonymous", "{}", {}, 400, ErrorCode::InvalidField},
      {"sign-in with a number", "/v1/auth/anonymous", R"({"profile":7})", {}, 400, ErrorCode::InvalidField},
      {"overlong profile", "/v1/auth/anonymous", "{\"profile\":\"" + std::string(65, 'p') + "\"}", {}, 400,
       ErrorCode::InvalidField},
  };
  for (const Case& c : cases) {
    auto res = s.client->Post(c.path, c.headers, c.body, "application/json");
    // CodeOf parses the response body, so a missing response must stop the test first.
    ASSERT_TRUE(res) << c.name;
    EXPECT_EQ(res->status, c.status) << c.name;
    EXPECT_EQ(CodeOf(res), static_cast<int>(c.code)) << c.name << ": " << res->body;
  }
  // The same client and token still work after all the refusals.
  auto echoed = s.client->Post("/v1/test/echo", bearer, R"({"still":"here"})", "application/json");
  ASSERT_TRUE(echoed);
  EXPECT_EQ(echoed->status, 200);
  EXPECT_EQ(nlohmann::json::parse(echoed->body).at("still"), "here");
}

TEST(ServicesServer, OverQuotaIsTooManyRequestsWithRetryAfter) {
  Served s;
  s.server->routes().Add(Method::Get, "/v1/test/query", RouteRules::SignedIn(CallKind::Query),
                         [](Call& call) { return api::Json{{"player", call.playerId}}; });
  const httplib::Headers bearer{{"Authorization", "Bearer " + s.SignIn()}};
  EXPECT_EQ(s.client->Get("/v1/test/query", bearer)->status, 200);
  // 400 ms after the first query is too soon, and 600 ms later, a full second after it, the next
  // one passes. Retry-After counts whole seconds, so a wait of at most 600 ms is told as 1.
  s.now += 400;
  auto refused = s.client->Get("/v1/test/query", bearer);
  EXPECT_EQ(refused->status, 429);
  EXPECT_EQ(CodeOf(refused), static_cast<int>(ErrorCode::RateLimited));
  EXPECT_EQ(refused->get_header_value("Retry-After"), "1");
  s.now += 600;
  EXPECT_EQ(s.client->Get("/v1/test/query", bearer)->status, 200);
}

TEST(ServicesServer, LogsOneLinePerRequestAndNeverATokenOrBody) {
  // Outlives the inner block, so the server is already destroyed when the lines are read and the
  // log is complete.
  engine::LogCapture log;
  std::string token;
  {
    Served s;
    s.server->routes().Add(Method::Post, "/v1/test/echo", RouteRules::SignedIn(std::nullopt, true), [](Call& call) { return call.body; });
    token = s.SignIn();
    s.client->Post("/v1/test/echo", {{"Authorization", "Bearer " + token}}, R"({"secret":"hunter22"})",
                   "application/json");
  }
  // A count of exactly 1 fails both for a missing line and for a request logged twice.
  EXPECT_EQ(log.Count(engine::LogLevel::Info, "POST /v1/auth/anonymous 200"), 1);
  EXPECT_EQ(log.Count(engine::LogLevel::Info, "POST /v1/test/echo 200"), 1);
  for (const engine::LogLine& line : log.Lines()) {
    EXPECT_EQ(line.message.find(token), std::string::npos) << line.message;
    EXPECT_EQ(line.message.find("hunter22"), std::string::npos) << line.message;
  }
}

TEST(ServicesServer, ATakenAddressIsReportedAndStopRightAfterStartReturns) {
  ServerOptions options;
  options.port = 0;
  options.relayPort = 0;
  ServicesServer first(options);
  std::string error;
  ASSERT_TRUE(first.Start(error)) << error;
  // Takes the port the first server was given, while relayPort stays 0, so the HTTP address is the
  // one thing the two compete for.
  options.port = first.Port();
  ServicesServer second(options);
  EXPECT_FALSE(second.Start(error));
  // The message must contain the port number, so that whoever starts the server can see which
  // address was taken.
  EXPECT_NE(error.find(std::to_string(first.Port())), std::string::npos) << error;
  // No request has been made yet, so Stop has to cope with a server that has only just begun to
  // listen.
  first.Stop();
  EXPECT_FALSE(first.IsRunning());
}

}  // namespace
}  // namespace services::server
