#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "services/api/Sse.h"
#include "services/client/HttpTransport.h"
#include "services/client/ServiceException.h"

namespace services::client {

// Where a stream stands, as the game shows it. Unsynced: the link is down and being made again,
// so events may be late. Error: the server refused the stream, and it is not tried again.
enum class StreamState { Subscribing, Subscribed, Unsynced, Error, Unsubscribed };
std::string_view ToString(StreamState state);

struct EventStreamOptions {
  std::string path;  // with its query, e.g. "/v1/lobbies/ID/events?ownChanges=1"
  // Resume after this event; empty starts with what the server sends first.
  std::string lastEventId;
  // Longer than the server's quiet-stream comments (every 15 s): silence past it is a dead link.
  std::chrono::milliseconds readTimeout{45'000};
  std::chrono::milliseconds connectTimeout{10'000};
  // Waits between attempts: doubling from the first to the longest, back to the first once a
  // connection has held.
  std::chrono::milliseconds firstRetry{250};
  std::chrono::milliseconds longestRetry{8'000};
};

// A long GET of server-sent events on a thread of its own. Events and state changes reach the
// handlers on the main thread, in order; a dropped link is made again with Last-Event-ID, so
// the handlers see each event once. Every event is handed on as it came, "resync" included:
// what an event means is the lobby client's business. Stop (or destruction) ends the
// connection at once, and no handler runs after it. The transport must outlive the stream.
class EventStream {
 public:
  using EventHandler = std::function<void(const api::SseEvent&)>;
  using StateHandler = std::function<void(StreamState)>;

  EventStream(HttpTransport& transport, EventStreamOptions options);
  ~EventStream();
  EventStream(const EventStream&) = delete;
  EventStream& operator=(const EventStream&) = delete;

  void OnEvent(EventHandler handler);
  void OnStateChanged(StateHandler handler);

  // Main thread. Starting twice does nothing; starting after a stop resumes after LastEventId.
  void Start();
  // Main thread; ends in Unsubscribed.
  void Stop();

  StreamState State() const;
  // The id of the last event handed to OnEvent.
  const std::string& LastEventId() const;
  // Why the stream is in Error, or why the link last failed.
  const std::optional<ServiceException>& LastError() const;

  // The wait before attempt `failures` + 1 after that many failures in a row.
  static std::chrono::milliseconds RetryDelay(int failures, std::chrono::milliseconds first,
                                              std::chrono::milliseconds longest);

 private:
  struct Shared;
  void Work(uint64_t run, std::string resumeAfter);
  void Halt();

  HttpTransport& transport_;
  EventStreamOptions options_;
  std::shared_ptr<Shared> shared_;
  std::thread worker_;
};

}  // namespace services::client
