#include "services/client/EventStream.h"

#include <httplib.h>

#include <algorithm>
#include <cstdlib>

#include "engine/log/Log.h"
#include "services/api/Limits.h"
#include "services/api/Records.h"

namespace services::client {

std::string_view ToString(StreamState state) {
  switch (state) {
    case StreamState::Subscribing: return "subscribing";
    case StreamState::Subscribed: return "subscribed";
    case StreamState::Unsynced: return "unsynced";
    case StreamState::Error: return "error";
    case StreamState::Unsubscribed: return "unsubscribed";
  }
  return "unsubscribed";
}

// What the worker and the main thread share. Fields marked main are touched on the main thread
// only; the rest under the mutex.
struct EventStream::Shared : std::enable_shared_from_this<EventStream::Shared> {
  // Weak: an action left in the queue holds this part, and a strong link back would keep both
  // alive for ever once the game is gone.
  std::weak_ptr<engine::MainThreadQueue> queue;
  // main. Each run of the worker has an epoch of its own; what an earlier run posted is dropped.
  uint64_t epoch = 0;
  StreamState state = StreamState::Unsubscribed;
  std::string lastEventId;
  std::optional<ServiceException> lastError;
  EventHandler onEvent;
  StateHandler onState;
  // under the mutex
  std::mutex mutex;
  std::condition_variable wake;
  bool stopping = false;
  bool done = false;
  httplib::Client* client = nullptr;

  void Post(uint64_t run, std::function<void(Shared&)> action) {
    std::shared_ptr<engine::MainThreadQueue> target = queue.lock();
    if (!target) return;
    // The action keeps the shared part alive: the stream may be gone by the time it runs.
    target->Post([self = shared_from_this(), run, action = std::move(action)] {
      if (self->epoch == run) action(*self);
    });
  }
  void Enter(uint64_t run, StreamState next, std::optional<ServiceException> error = std::nullopt) {
    Post(run, [next, error = std::move(error)](Shared& s) {
      if (error) s.lastError = error;
      if (s.state == next) return;
      s.state = next;
      if (s.onState) s.onState(next);
    });
  }
  // False when the stream stopped meanwhile.
  bool Sleep(std::chrono::milliseconds delay) {
    std::unique_lock lock(mutex);
    return !wake.wait_for(lock, delay, [this] { return stopping; });
  }
};

EventStream::EventStream(HttpTransport& transport, EventStreamOptions options)
    : transport_(transport), options_(std::move(options)), shared_(std::make_shared<Shared>()) {
  shared_->queue = transport.Queue();
  shared_->lastEventId = options_.lastEventId;
}

EventStream::~EventStream() { Halt(); }

void EventStream::OnEvent(EventHandler handler) { shared_->onEvent = std::move(handler); }
void EventStream::OnStateChanged(StateHandler handler) { shared_->onState = std::move(handler); }
StreamState EventStream::State() const { return shared_->state; }
const std::string& EventStream::LastEventId() const { return shared_->lastEventId; }
const std::optional<ServiceException>& EventStream::LastError() const { return shared_->lastError; }

std::chrono::milliseconds EventStream::RetryDelay(int failures, std::chrono::milliseconds first,
                                                  std::chrono::milliseconds longest) {
  std::chrono::milliseconds delay = first;
  for (int i = 1; i < failures && delay < longest; ++i) delay *= 2;
  return std::min(delay, longest);
}

void EventStream::Start() {
  if (worker_.joinable()) return;
  const uint64_t run = ++shared_->epoch;
  shared_->state = StreamState::Subscribing;
  if (shared_->onState) shared_->onState(StreamState::Subscribing);
  // A restart resumes after the last event handed out.
  worker_ = std::thread([this, run, resume = shared_->lastEventId] { Work(run, resume); });
}

void EventStream::Stop() {
  const bool was = worker_.joinable();
  Halt();
  if (!was) return;
  shared_->state = StreamState::Unsubscribed;
  if (shared_->onState) shared_->onState(StreamState::Unsubscribed);
}

void EventStream::Halt() {
  if (!worker_.joinable()) return;
  // Actions already posted belong to a past epoch and do nothing.
  ++shared_->epoch;
  std::unique_lock lock(shared_->mutex);
  shared_->stopping = true;
  shared_->wake.notify_all();
  // A stop that lands before the connection has its socket does nothing: it is repeated until
  // the worker has let go.
  while (!shared_->done) {
    if (shared_->client != nullptr) shared_->client->stop();
    shared_->wake.wait_for(lock, std::chrono::milliseconds(2), [this] { return shared_->done; });
  }
  lock.unlock();
  worker_.join();
  shared_->stopping = false;
  shared_->done = false;
}

void EventStream::Work(uint64_t run, std::string resumeAfter) {
  Shared& shared = *shared_;
  int failures = 0;
  for (;;) {
    {
      std::lock_guard lock(shared.mutex);
      if (shared.stopping) break;
    }
    std::optional<ServiceException> failure;
    bool refused = false;
    std::optional<int> retryAfter;
    try {
      const HttpTransport::Endpoint endpoint = transport_.EndpointBlocking();
      httplib::Client client(endpoint.host, endpoint.port);
      client.set_connection_timeout(options_.connectTimeout);
      client.set_read_timeout(options_.readTimeout);
      client.set_write_timeout(options_.connectTimeout);
      client.set_keep_alive(false);
      httplib::Request req;
      req.method = "GET";
      req.path = options_.path;
      req.set_header("Accept", "text/event-stream");
      if (endpoint.sessionToken) req.set_header("Authorization", "Bearer " + *endpoint.sessionToken);
      if (!resumeAfter.empty()) req.set_header("Last-Event-ID", resumeAfter);

      int status = 0;
      std::string refusal;
      api::SseParser parser;  // a fresh one per link: an event cut off by a drop is discarded
      req.response_handler = [&](const httplib::Response& res) {
        status = res.status;
        if (status == 200) {
          failures = 0;
          shared.Enter(run, StreamState::Subscribed);
        } else if (res.has_header("Retry-After")) {
          retryAfter = std::atoi(res.get_header_value("Retry-After").c_str());
        }
        return true;
      };
      req.content_receiver = [&](const char* data, std::size_t length, uint64_t, uint64_t) {
        {
          std::lock_guard lock(shared.mutex);
          if (shared.stopping) return false;
        }
        if (status != 200) {
          if (refusal.size() + length > api::kMaxBodyBytes) return false;
          refusal.append(data, length);
          return true;
        }
        for (api::SseEvent& event : parser.Feed(std::string_view(data, length))) {
          if (!event.id.empty()) resumeAfter = event.id;
          shared.Post(run, [event = std::move(event)](Shared& s) {
            if (!event.id.empty()) s.lastEventId = event.id;
            if (s.onEvent) s.onEvent(event);
          });
        }
        return !parser.failed();
      };
      {
        std::lock_guard lock(shared.mutex);
        if (shared.stopping) break;
        shared.client = &client;
      }
      httplib::Response res;
      httplib::Error error = httplib::Error::Success;
      const bool answered = client.send(req, res, error);
      {
        std::lock_guard lock(shared.mutex);
        shared.client = nullptr;
        if (shared.stopping) break;
      }
      if (status == 200) {
        failure = ServiceException(api::ErrorCode::ServiceUnreachable, parser.failed()
                                                                           ? "the event stream broke off"
                                                                           : "the event stream dropped");
      } else if (answered || status != 0) {
        api::Result<api::ErrorBody> body = api::ParseRecord<api::ErrorBody>(refusal);
        if (body) {
          failure = ServiceException(body->code, body->message, retryAfter);
        } else {
          failure = HttpTransport::BadAnswer(Method::Get, options_.path, "HTTP " + std::to_string(status));
        }
        // A server in trouble or over quota may take the stream later; any other refusal stands.
        refused = !(status >= 500 || status == 429);
      } else {
        failure = ServiceException(api::ErrorCode::ServiceUnreachable);
      }
    } catch (const ServiceException& e) {
      failure = e;
    }
    if (refused) {
      engine::Log::Warning("Services: the event stream of {} was refused: {}", HttpTransport::Route(options_.path),
                           failure->what());
      shared.Enter(run, StreamState::Error, failure);
      break;
    }
    ++failures;
    shared.Enter(run, StreamState::Unsynced, failure);
    std::chrono::milliseconds delay = RetryDelay(failures, options_.firstRetry, options_.longestRetry);
    if (retryAfter) delay = std::max(delay, std::chrono::milliseconds(std::chrono::seconds(*retryAfter)));
    if (!shared.Sleep(delay)) break;
  }
  std::lock_guard lock(shared.mutex);
  shared.done = true;
  shared.wake.notify_all();
}

}  // namespace services::client
