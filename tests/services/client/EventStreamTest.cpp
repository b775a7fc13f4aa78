/*
 * Runs an EventStream against loopback servers whose routes break off, fall silent or refuse, and
 * against a closed port, and checks what it hands out and how it reconnects. Server routes run on
 * the server's threads, so what they share with a test is atomic or under a mutex. The stream's
 * handlers run while the test drains the client's queue, so the lists and counters they fill need
 * no lock. The waiting loops therefore alternate a drain with a short sleep, and give up after
 * 10,000 rounds.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ClientTestSupport.h"
#include "services/api/Sse.h"
#include "services/client/EventStream.h"
#include "services/server/Routes.h"

namespace services::client {
namespace {

using namespace std::chrono_literals;
using clienttest::Client;
using clienttest::LocalServices;

TEST(EventStream, WaitsLongerAfterEachFailureUpToABound) {
  struct Case {
    int failures;
    std::chrono::milliseconds delay;
  };
  // The delay doubles with each failure up to the bound: 250 ms * 2^(failures - 1), so 5 failures
  // give 250 * 16 = 4000 ms and 6 give 8000 ms. Seven would give 16000 and are held at 8000; 1000
  // failures check that the doubling does not overflow.
  const Case cases[] = {{1, 250ms}, {2, 500ms}, {3, 1000ms}, {5, 4000ms}, {6, 8000ms}, {7, 8000ms}, {1000, 8000ms}};
  for (const Case& c : cases) {
    EXPECT_EQ(EventStream::RetryDelay(c.failures, 250ms, 8000ms), c.delay) << c.failures << " failures";
  }
}

// A stream route of the test's own: events 1..6, where the first connection breaks off in the
// middle of event 4 and the next one resumes after the id it is given.
struct NumberedEvents {
  void Register(httplib::Server& http) {
    http.Get("/v1/test/events", [this](const httplib::Request& req, httplib::Response& res) {
      // The provider below keeps its own copies of this number and of `next`, so connections do
      // not disturb each other's place in the sequence.
      const int connection = ++connections;
      int next = 1;
      {
        std::lock_guard lock(mutex);
        resumedAfter.push_back(req.get_header_value("Last-Event-ID"));
        // Without the header the events start at 1; after "3" they go on at 4.
        if (!resumedAfter.back().empty()) next = std::stoi(resumedAfter.back()) + 1;
      }
      res.set_chunked_content_provider("text/event-stream", [this, connection, next](std::size_t, httplib::DataSink& sink) mutable {
        // Connection 1 sends 1, 2 and 3 whole and gets here with `next` at 4. Connection 2 starts
        // at 4 too, but is past the first condition and sends that event complete.
        if (connection == 1 && next == 4) {
          // No blank line ends this event, so a client has to discard it. Counting its id as seen
          // would make the resume skip event 4.
          const std::string half = "id: 4\nevent: change\ndata: {\"n\":";
          sink.write(half.data(), half.size());
          return false;  // the link drops mid-event
        }
        if (next <= 6) {
          const std::string event = api::FormatSseEvent(std::to_string(next), "change", "{\"n\":" + std::to_string(next) + "}");
          ++next;
          return sink.write(event.data(), event.size());
        }
        // Then a quiet stream, kept open with comments until the client lets go.
        for (int i = 0; i < 25 && !finished; ++i) std::this_thread::sleep_for(2ms);
        const std::string comment = api::FormatSseComment("quiet");
        // False ends the response, either because the test has finished or because the write finds
        // the client gone. Comments go out about every 25 * 2 = 50 ms, well within the 5 s read
        // timeout set in Quick.
        return !finished && sink.write(comment.data(), comment.size());
      });
    });
  }

  std::atomic<int> connections{0};
  std::atomic<bool> finished{false};
  std::mutex mutex;
  std::vector<std::string> resumedAfter;
};

EventStreamOptions Quick(std::string path) {
  EventStreamOptions options;
  options.path = std::move(path);
  options.readTimeout = 5s;
  options.firstRetry = 5ms;
  options.longestRetry = 20ms;
  return options;
}

TEST(EventStream, ResumesAfterADropWithoutLosingOrRepeatingAnEvent) {
  NumberedEvents route;  // before the server, which waits for its routes when it goes
  LocalServices services;
  route.Register(services.server->routes().http());
  Client client(services.Url());
  std::vector<std::string> ids;
  std::vector<std::string> data;
  std::vector<StreamState> states;
  {
    // The stream has a scope of its own so that it is destroyed before the last drain, while the
    // lists its handlers refer to still exist.
    EventStream stream(client.transport, Quick("/v1/test/events"));
    stream.OnEvent([&](const api::SseEvent& event) {
      EXPECT_EQ(event.event, "change");
      ids.push_back(event.id);
      data.push_back(event.data);
    });
    stream.OnStateChanged([&](StreamState state) { states.push_back(state); });
    stream.Start();
    for (int i = 0; i < 10'000 && ids.size() < 6; ++i) {
      client.queue->Drain();
      std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"1", "2", "3", "4", "5", "6"}));
    EXPECT_EQ(data.back(), "{\"n\":6}");
    EXPECT_EQ(stream.LastEventId(), "6");
    EXPECT_EQ(stream.State(), StreamState::Subscribed);
    EXPECT_EQ(route.connections, 2);
    {
      std::lock_guard lock(route.mutex);
      // The resume asks for what follows 3, the last event that arrived whole, although part of 4
      // had been sent.
      EXPECT_EQ(route.resumedAfter, (std::vector<std::string>{"", "3"}));
    }
    // Stopping cuts the quiet stream at once; nothing reaches the handlers afterwards.
    stream.Stop();
    EXPECT_EQ(stream.State(), StreamState::Unsubscribed);

    // Started again, it goes on after the last event it handed out.
    stream.Start();
    // Resuming after 6 leaves the route nothing to send but comments, so the wait is for the third
    // connection itself and not for an event.
    for (int i = 0; i < 10'000 && route.connections < 3; ++i) {
      client.queue->Drain();
      std::this_thread::sleep_for(1ms);
    }
    stream.Stop();
    std::lock_guard lock(route.mutex);
    EXPECT_EQ(route.resumedAfter.back(), "6");
  }
  client.queue->Drain();
  ASSERT_GE(states.size(), 5u);
  // Only the first five states are fixed. After the second start the test may stop before another
  // Subscribed is handed out, so from there just the last state is checked.
  EXPECT_EQ(std::vector<StreamState>(states.begin(), states.begin() + 5),
            (std::vector<StreamState>{StreamState::Subscribing, StreamState::Subscribed, StreamState::Unsynced,
                                      StreamState::Subscribed, StreamState::Unsubscribed}));
  EXPECT_EQ(states.back(), StreamState::Unsubscribed);
  EXPECT_EQ(ids.size(), 6u);
  route.finished = true;
}

// A link that goes quiet for longer than the read timeout is taken for dead and made again.
TEST(EventStream, ASilentLinkIsNoticedAndMadeAgain) {
  std::atomic<bool> finished{false};
  std::atomic<int> connections{0};
  std::mutex mutex;
  std::vector<std::string> resumedAfter;
  LocalServices services;
  services.server->routes().http().Get("/v1/test/silent", [&](const httplib::Request& req, httplib::Response& res) {
    ++connections;
    {
      std::lock_guard lock(mutex);
      resumedAfter.push_back(req.get_header_value("Last-Event-ID"));
    }
    // `sent` belongs to one connection's provider: each connection sends event 1 once and then
    // says nothing more.
    res.set_chunked_content_provider("text/event-stream", [&, sent = false](std::size_t, httplib::DataSink& sink) mutable {
      if (!sent) {
        sent = true;
        const std::string event = api::FormatSseEvent("1", "change", "{}");
        return sink.write(event.data(), event.size());
      }
      // Silent for at least 500 * 2 = 1000 ms unless finished, ten times the 100 ms read timeout,
      // so it is the client that gives up first.
      for (int i = 0; i < 500 && !finished; ++i) std::this_thread::sleep_for(2ms);
      return false;
    });
  });
  Client client(services.Url());
  EventStreamOptions options = Quick("/v1/test/silent");
  options.readTimeout = 100ms;
  int events = 0;
  {
    EventStream stream(client.transport, options);
    stream.OnEvent([&](const api::SseEvent&) { ++events; });
    stream.Start();
    for (int i = 0; i < 10'000 && connections < 2; ++i) {
      client.queue->Drain();
      std::this_thread::sleep_for(1ms);
    }
    client.queue->Drain();
  }
  finished = true;
  ASSERT_GE(connections, 2);
  std::lock_guard lock(mutex);
  EXPECT_EQ(resumedAfter[0], "");
  EXPECT_EQ(resumedAfter[1], "1");
  // Not exactly one: the route ignores the id it is given and sends event 1 again on each
  // connection.
  EXPECT_GE(events, 1);
}

TEST(EventStream, ARefusedStreamIsAnErrorAndIsNotTriedAgain) {
  std::atomic<int> asked{0};
  LocalServices services;
  services.server->routes().Add(server::Method::Get, "/v1/test/members-only", server::RouteRules::Open(),
                                [&](server::Call&) -> api::Json {
                                  ++asked;
                                  throw server::ServiceError(api::ErrorCode::NotAMember);
                                });
  Client client(services.Url());
  EventStream stream(client.transport, Quick("/v1/test/members-only"));
  stream.Start();
  for (int i = 0; i < 10'000 && stream.State() != StreamState::Error; ++i) {
    client.queue->Drain();
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_EQ(stream.State(), StreamState::Error);
  ASSERT_TRUE(stream.LastError());
  EXPECT_EQ(stream.LastError()->code(), api::ErrorCode::NotAMember);
  EXPECT_STREQ(stream.LastError()->what(), "(1208) only members of the lobby may do that");
  for (int i = 0; i < 50; ++i) client.queue->Drain();
  // The route counts requests, so a retry after the refusal would show here as a second one.
  EXPECT_EQ(asked, 1);
}

TEST(EventStream, KeepsTryingWhileNoServerAnswersAndStopsWhenAsked) {
  Client client("http://127.0.0.1:" + std::to_string(clienttest::ClosedPort()));
  auto stream = std::make_unique<EventStream>(client.transport, Quick("/v1/test/events"));
  int unsynced = 0;
  stream->OnStateChanged([&](StreamState state) { unsynced += state == StreamState::Unsynced; });
  stream->Start();
  for (int i = 0; i < 10'000 && stream->State() != StreamState::Unsynced; ++i) {
    client.queue->Drain();
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(stream->State(), StreamState::Unsynced);
  EXPECT_EQ(unsynced, 1);
  ASSERT_TRUE(stream->LastError());
  EXPECT_EQ(stream->LastError()->code(), api::ErrorCode::ServiceUnreachable);
  // Destroyed by hand, ahead of the drain, while `unsynced` and the queue are still there.
  stream.reset();
  client.queue->Drain();  // what the worker posted before it stopped runs into nothing
}

}  // namespace
}  // namespace services::client
