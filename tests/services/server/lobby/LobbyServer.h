/*
 * Runs a services server inside the test process and talks to it over HTTP, so tests go through
 * the same routes as a client. A `Server` comes first and must outlive the players made from it;
 * they share its clock, which `Send` advances before handing the request to `Burst`. `Burst` turns
 * the reply into an `Answer`, and `RecordOf` turns a lobby body into a typed record. `Subscribe`
 * starts a `Stream`, whose own thread parses events under a mutex while the test polls it through
 * `Eventually`.
 */
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "services/api/Events.h"
#include "services/api/Records.h"
#include "services/api/Sse.h"
#include "services/server/ServicesServer.h"

// A real services server on a loopback port of its own, its lobby clock in the test's hands, and
// signed-in players that call it and read their lobby's event stream.
namespace services::server::lobby::testing {

using Json = nlohmann::json;

// Bounded waits: a few seconds at most, never a measured time.
template <class Done>
bool Eventually(Done done) {
  // 500 rounds of 10 ms give about 5 s, plus the time `done` itself takes.
  for (int i = 0; i < 500; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // One last look, so a condition that became true during the final sleep still counts.
  return done();
}

struct Answer {
  // Stays 0 when the request got no HTTP reply.
  int status = 0;
  Json body;
  std::string retryAfter;
  // `contains` has to come first, because indexing a const JSON object with a missing key is
  // undefined. A body that isn't an object, or has no code, gives 0.
  int code() const { return body.is_object() && body.contains("code") ? body["code"].get<int>() : 0; }
};

class Server {
 public:
  explicit Server(LobbyOptions lobbies = Quick()) {
    ServerOptions options;
    // Port 0 lets the system pick a free port, so servers running side by side don't collide;
    // `Client` asks for the chosen one.
    options.port = 0;
    options.relayPort = 0;
    options.threads = 24;
    // The server calls this from its own threads and it captures `this`, so the object must stay
    // where it is. The atomic member already rules out copying and moving.
    options.clockMs = [this] { return now.load(); };
    options.lobbies = lobbies;
    server = std::make_unique<ServicesServer>(options);
    std::string error;
    if (!server->Start(error)) throw std::runtime_error(error);
  }

  // Streams and sweeps that tests need not wait for.
  static LobbyOptions Quick() {
    LobbyOptions options;
    // `Stream` depends on frequent comments: `WaitSubscribed` waits for the first one, and `Drop`
    // takes effect when the next chunk arrives.
    options.streams.commentIntervalMs = 50;
    options.sweepEveryMs = 5;
    return options;
  }

  std::unique_ptr<httplib::Client> Client() const {
    auto client = std::make_unique<httplib::Client>("127.0.0.1", server->Port());
    client->set_read_timeout(10, 0);
    return client;
  }

  // Declared before `server`, so it is destroyed after it and the clock callback never reads a
  // dead value.
  std::atomic<int64_t> now{1'800'000'000'000};
  std::unique_ptr<ServicesServer> server;
};

// Reads one event stream on a thread of its own into a list the test looks at.
class Stream {
 public:
  Stream(const Server& server, const std::string& token, const std::string& lobbyId, bool ownChanges,
         std::optional<std::uint64_t> lastEventId = std::nullopt)
      : client_(server.Client()) {
    httplib::Headers headers{{"Authorization", "Bearer " + token}};
    if (lastEventId) headers.emplace("Last-Event-ID", std::to_string(*lastEventId));
    const std::string path = "/v1/lobbies/" + lobbyId + "/events" + (ownChanges ? "?ownChanges=1" : "");
    // Captures `headers` and `path` by value because the constructor returns while the thread is
    // still using them. The captured `this` is why a `Stream` can't be moved and is handed out in
    // a `unique_ptr`.
    reader_ = std::thread([this, headers, path] {
      auto res = client_->Get(path, headers, [this](const char* data, std::size_t size) {
        std::lock_guard lock(mutex_);
        // A chunk may end in the middle of an event, so the parser is a member and keeps the
        // unfinished part for the next call.
        for (api::SseEvent& event : parser_.Feed(std::string_view(data, size))) events_.push_back(std::move(event));
        // Returning false makes the client abandon the request, which ends the blocking `Get`.
        return !dropped_.load();
      });
      std::lock_guard lock(mutex_);
      // A stream cut off by `Drop` also ends as -1, even if it had begun with 200. While the
      // stream is running the status reads 0.
      status_ = res ? res->status : -1;
      ended_ = true;
    });
  }
  ~Stream() { Drop(); }

  // The client goes away without a word, as a phone losing its link would.
  void Drop() {
    // The flag must be set before the join, or the join could wait on a reader that nothing tells
    // to stop. `joinable` lets the destructor call this again after a test already has.
    dropped_ = true;
    if (reader_.joinable()) reader_.join();
  }

  bool WaitSubscribed() {
    return Eventually([this] {
      std::lock_guard lock(mutex_);
      // Ending also stops the wait, so a refused subscription returns at once. A true result
      // therefore doesn't prove that the stream was accepted; `Status` tells.
      return parser_.comments() > 0 || ended_;
    });
  }
  bool WaitEvents(std::size_t count) {
    return Eventually([&] {
      std::lock_guard lock(mutex_);
      return events_.size() >= count;
    });
  }
  bool WaitEnded() {
    return Eventually([this] {
      std::lock_guard lock(mutex_);
      return ended_;
    });
  }
  // Returns a copy, since the reader may append to the list as soon as the lock is released.
  std::vector<api::SseEvent> Events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::size_t Comments() const {
    std::lock_guard lock(mutex_);
    return parser_.comments();
  }
  bool Ended() const {
    std::lock_guard lock(mutex_);
    return ended_;
  }
  int Status() const {
    std::lock_guard lock(mutex_);
    return status_;
  }

 private:
  std::unique_ptr<httplib::Client> client_;
  mutable std::mutex mutex_;
  api::SseParser parser_;
  std::vector<api::SseEvent> events_;
  std::atomic<bool> dropped_{false};
  bool ended_ = false;
  int status_ = 0;
  std::thread reader_;
};

// A signed-in player. Each call comes 1.1 s of lobby time after the one before, so that quotas of
// one call a second never refuse an ordinary flow; `Burst` sends without moving the clock.
class Player {
 public:
  explicit Player(Server& server) : server_(server), client_(server.Client()) {
    auto res = client_->Post("/v1/auth/anonymous", R"({"profile":"player"})", "application/json");
    if (!res || res->status != 200) throw std::runtime_error("sign-in failed");
    Json body = Json::parse(res->body);
    id = body.at("playerId");
    token = body.at("sessionToken");
  }

  Answer Send(const std::string& method, const std::string& path, const std::optional<Json>& body = std::nullopt) {
    // The clock moves before the call, so even the first call after a `Burst` is 1.1 s later than
    // it.
    server_.now += 1100;
    return Burst(method, path, body ? body->dump() : std::string());
  }

  Answer Burst(const std::string& method, const std::string& path, const std::string& body,
               std::optional<httplib::Headers> headers = std::nullopt) {
    httplib::Headers sent = headers ? *headers : httplib::Headers{{"Authorization", "Bearer " + token}};
    // GET sends no body, and a method other than the three named goes out as DELETE.
    httplib::Result res = method == "GET"    ? client_->Get(path, sent)
                          : method == "POST"  ? client_->Post(path, sent, body, "application/json")
                          : method == "PATCH" ? client_->Patch(path, sent, body, "application/json")
                                              : client_->Delete(path, sent, body, "application/json");
    Answer answer;
    if (!res) return answer;
    answer.status = res->status;
    // Parsing without exceptions turns a reply that isn't JSON into a discarded value, for which
    // `code()` gives 0.
    answer.body = Json::parse(res->body, nullptr, false);
    answer.retryAfter = res->get_header_value("Retry-After");
    return answer;
  }

  Json Create(const Json& request) { return Expect200(Send("POST", "/v1/lobbies", request)); }
  Json Get(const std::string& lobbyId) { return Expect200(Send("GET", "/v1/lobbies/" + lobbyId)); }

  static Json Expect200(const Answer& answer) {
    EXPECT_EQ(answer.status, 200) << answer.body.dump();
    return answer.body;
  }

  std::unique_ptr<Stream> Subscribe(const std::string& lobbyId, bool ownChanges,
                                    std::optional<std::uint64_t> lastEventId = std::nullopt) {
    auto stream = std::make_unique<Stream>(server_, token, lobbyId, ownChanges, lastEventId);
    // Waiting here means that changes made after `Subscribe` returns reach a stream that is
    // already open.
    EXPECT_TRUE(stream->WaitSubscribed());
    return stream;
  }

  std::string id;
  std::string token;

 private:
  Server& server_;
  std::unique_ptr<httplib::Client> client_;
};

// A lobby record read back through the shared reader, so tests compare records, not texts.
inline api::LobbyRecord RecordOf(const Json& body) {
  api::Result<api::LobbyRecord> record = api::ParseRecord<api::LobbyRecord>(body.dump());
  EXPECT_TRUE(record.ok()) << (record.ok() ? "" : record.error().message) << body.dump();
  // After a failed read the test carries on with an empty record, so later checks may fail as a
  // consequence.
  return record.ok() ? *record : api::LobbyRecord{};
}

inline api::LobbyChange ChangeOf(const api::SseEvent& event) {
  api::Result<api::LobbyEvent> read = api::ReadLobbyEvent(event.event, event.data);
  EXPECT_TRUE(read.ok()) << event.event << ": " << event.data;
  if (!read.ok() || !std::holds_alternative<api::LobbyChange>(*read)) {
    ADD_FAILURE() << "not a lobby change: " << event.event;
    return {};
  }
  return std::get<api::LobbyChange>(*read);
}

}  // namespace services::server::lobby::testing
