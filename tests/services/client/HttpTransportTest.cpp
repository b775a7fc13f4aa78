/*
 * Sends calls through HttpTransport to a real loopback server and checks what comes back: the
 * error code for each way a call can fail, the session token, typed records, and a frame loop that
 * keeps its pace meanwhile. An answer reaches its task only as the transport's queue is drained,
 * by Pump in most tests and by Application::Step in the last. Routes that must stay unanswered
 * wait on a Held, which is declared before the server so that it outlives the handlers using it.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "ClientTestSupport.h"
#include "engine/loop/Application.h"
#include "engine/loop/HeadlessBackend.h"
#include "services/api/Records.h"
#include "services/client/HttpTransport.h"
#include "services/server/Routes.h"

namespace services::client {
namespace {

using api::ErrorCode;
using clienttest::Client;
using clienttest::FailureOf;
using clienttest::LocalServices;
using clienttest::Pump;
using namespace std::chrono_literals;

TEST(ServiceException, ShowsCodeAndMessage) {
  ServiceException refused(ErrorCode::LobbyFull, "the lobby is full", 3);
  // The text of the exception is the number in brackets followed by the message. Given a code
  // alone, as with Timeout below, the message is the code's own standard one.
  EXPECT_STREQ(refused.what(), "(1203) the lobby is full");
  EXPECT_EQ(refused.Number(), 1203);
  EXPECT_EQ(refused.RetryAfterSeconds(), 3);
  EXPECT_STREQ(ServiceException(ErrorCode::Timeout).what(), "(1901) the online services did not answer in time");
}

// A route that keeps its caller waiting until the test lets it go (or a bounded while passes).
struct Held {
  std::atomic<bool> released{false};
  void Wait() const {
    // The bound is at least 2,500 * 2 ms = 5 s, so a test that returns early without releasing its
    // caller does not keep the server from shutting down.
    for (int i = 0; i < 2'500 && !released; ++i) std::this_thread::sleep_for(2ms);
  }
};

TEST(HttpTransport, EachFailureArrivesWithItsCode) {
  Held held;  // before the server, which waits for its routes when it goes
  LocalServices services;
  httplib::Server& http = services.server->routes().http();
  // These three go straight onto the HTTP server instead of through Routes::Add, since they have
  // to answer in ways a services route would not: plain text, an HTML error page, a broken-off
  // body.
  http.Get("/v1/test/not-json", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("hello", "text/plain");
  });
  http.Get("/v1/test/bare-502", [](const httplib::Request&, httplib::Response& res) {
    res.status = 502;
    res.set_content("<html>bad gateway</html>", "text/html");
  });
  http.Get("/v1/test/dropped", [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/json", [](std::size_t, httplib::DataSink& sink) {
      // The 8 bytes are the start of a JSON object. Returning false then ends the chunked answer
      // without its closing chunk, so the client sees a lost connection and not a complete but
      // malformed answer.
      sink.write("{\"half\":", 8);
      return false;
    });
  });
  services.server->routes().Add(server::Method::Get, "/v1/test/slow", server::RouteRules::Open(), [&held](server::Call&) {
    held.Wait();
    return api::Json::object();
  });
  const std::string closed = "http://127.0.0.1:" + std::to_string(clienttest::ClosedPort());

  struct Case {
    const char* name;
    std::string url;
    Method method;
    std::string path;
    std::optional<api::Json> body;
    Auth auth;
    std::chrono::milliseconds timeout;
    ErrorCode code;
    std::string messageHas;
  };
  // One byte over the limit is enough for the server to refuse the profile.
  const std::string overlong(api::kMaxProfileNameBytes + 1, 'p');
  // The timeouts decide which failure is seen. The dropped and refused connections get 20 s, so
  // that a slow machine does not turn them into a Timeout; the silent route gets 150 ms against
  // the 5 s or more it can be held.
  const Case cases[] = {
      {"a refusal keeps the server's code and message", services.Url(), Method::Post, "/v1/auth/anonymous",
       api::Json{{"profile", overlong}}, Auth::None, 5s, ErrorCode::InvalidField, "profile"},
      {"a signed-in call before signing in", services.Url(), Method::Post, "/v1/test/anything", api::Json::object(), Auth::Bearer, 5s,
       ErrorCode::TokenMissing, "sign in first"},
      {"an answer that is not JSON", services.Url(), Method::Get, "/v1/test/not-json", std::nullopt, Auth::None, 5s,
       ErrorCode::BadResponse, "GET /v1/test/not-json"},
      {"an error status without an error body", services.Url(), Method::Get, "/v1/test/bare-502", std::nullopt,
       Auth::None, 5s, ErrorCode::BadResponse, "HTTP 502"},
      {"a connection dropped mid-answer", services.Url(), Method::Get, "/v1/test/dropped", std::nullopt, Auth::None,
       20s, ErrorCode::ServiceUnreachable, "dropped"},
      {"a closed port", closed, Method::Get, "/v1/status", std::nullopt, Auth::None, 20s,
       ErrorCode::ServiceUnreachable, "no connection"},
      {"a server that never answers", services.Url(), Method::Get, "/v1/test/slow", std::nullopt, Auth::None, 150ms,
       ErrorCode::Timeout, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has a client of its own, because the timeout is fixed when the transport is made,
    // and so that no token or queued work carries over.
    Client client(c.url, clienttest::WithTimeout(c.timeout));
    engine::Task<api::Json> call = client.transport.Send(c.method, c.path, c.body, c.auth);
    ASSERT_TRUE(Pump(*client.queue, call));
    std::optional<ServiceException> failure = FailureOf(call);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->code(), c.code) << failure->what();
    EXPECT_NE(failure->message().find(c.messageHas), std::string::npos) << failure->what();
  }
  // Lets the slow route return now; otherwise the server, which waits for its routes when it goes,
  // would sit out the rest of the held time.
  held.released = true;
}

TEST(HttpTransport, CarriesTheTokenAndReadsRecords) {
  LocalServices services;
  // The route echoes the player the server found for the token, so a matching id shows that the
  // token was sent and recognised.
  services.server->routes().Add(server::Method::Get, "/v1/test/whoami", server::RouteRules::SignedIn(),
                                [](server::Call& call) { return api::Json{{"player", call.playerId}}; });
  Client client(services.Url());
  auto signIn = client.transport.Call<api::SignInResponse>(Method::Post, "/v1/auth/anonymous",
                                                           api::ToJson(api::SignInRequest{"player", std::nullopt}),
                                                           Auth::None);
  ASSERT_TRUE(Pump(*client.queue, signIn));
  const api::SignInResponse signedIn = signIn.Get();
  EXPECT_FALSE(signedIn.playerId.empty());

  client.transport.SetSessionToken(signedIn.sessionToken);
  // No auth is named here, unlike in the calls above: the session token goes along by default.
  auto whoami = client.transport.Send(Method::Get, "/v1/test/whoami");
  ASSERT_TRUE(Pump(*client.queue, whoami));
  EXPECT_EQ(whoami.Get().at("player"), signedIn.playerId);

  client.transport.SetSessionToken("not-a-token-the-server-gave");
  auto refused = client.transport.Send(Method::Get, "/v1/test/whoami");
  ASSERT_TRUE(Pump(*client.queue, refused));
  ASSERT_TRUE(FailureOf(refused));
  // A token the server does not know is told apart from having none, which the test above sees as
  // TokenMissing.
  EXPECT_EQ(FailureOf(refused)->code(), ErrorCode::TokenInvalid);

  // The status answers, but not as a sign-in does.
  auto misread = client.transport.Call<api::SignInResponse>(Method::Get, "/v1/status", std::nullopt, Auth::None);
  ASSERT_TRUE(Pump(*client.queue, misread));
  ASSERT_TRUE(FailureOf(misread));
  EXPECT_EQ(FailureOf(misread)->code(), ErrorCode::BadResponse);
  // The message names the field that could not be read, so a mismatch between answer and record
  // can be traced.
  EXPECT_NE(FailureOf(misread)->message().find("playerId"), std::string::npos) << FailureOf(misread)->what();
}

TEST(HttpTransport, FramesKeepRunningWhileACallIsInFlight) {
  Held held;
  std::atomic<bool> arrived{false};
  LocalServices services;
  services.server->routes().Add(server::Method::Get, "/v1/test/held", server::RouteRules::Open(),
                                [&](server::Call&) {
                                  arrived = true;
                                  held.Wait();
                                  return api::Json{{"done", true}};
                                });
  engine::Application app(std::make_unique<engine::HeadlessBackend>());
  // The transport posts to the application's own queue, so it is app.Step() that delivers answers
  // here and no separate Pump is needed.
  HttpTransport transport(app.MainQueue(),
                          std::make_shared<ServicesAddress>(AddressOptions::For(services.Url())));
  std::optional<api::Json> answer;
  std::thread::id resumedOn;
  auto call = transport.Send(Method::Get, "/v1/test/held", std::nullopt, Auth::None);
  // What awaits the call runs on the frame loop's thread.
  auto awaiting = [](engine::Task<api::Json> task, std::optional<api::Json>& out, std::thread::id& on) -> engine::Task<> {
    // The lambda captures nothing and gets what it needs as parameters, because a coroutine's
    // captures would die with the temporary lambda. The task is kept by value; the two references
    // are to locals that outlive the wait.
    out = co_await task;
    on = std::this_thread::get_id();
  }(call, answer, resumedOn);

  for (int i = 0; i < 5'000 && !arrived; ++i) {
    app.Step();
    std::this_thread::sleep_for(1ms);
  }
  // Only once the handler has the request is the call truly in flight; counting frames earlier
  // could pass without testing anything.
  ASSERT_TRUE(arrived);
  const int64_t before = app.time().frameCount;
  // The server cannot answer during these steps, since `released` is still false. A Step that
  // waited for the call would stall until the route's own bound ran out.
  for (int i = 0; i < 30; ++i) app.Step();
  EXPECT_EQ(app.time().frameCount, before + 30);
  EXPECT_FALSE(awaiting.IsDone()) << "the server has not answered yet";

  held.released = true;
  for (int i = 0; i < 10'000 && !awaiting.IsDone(); ++i) {
    app.Step();
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_TRUE(awaiting.IsDone());
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->at("done"), true);
  // Step runs on the test's thread, so the coroutine must have resumed there and not on a thread
  // of the transport or server.
  EXPECT_EQ(resumedOn, std::this_thread::get_id());
}

}  // namespace
}  // namespace services::client
