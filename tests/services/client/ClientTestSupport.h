#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include <httplib.h>

#include "engine/routine/MainThreadQueue.h"
#include "engine/routine/Task.h"
#include "services/client/HttpTransport.h"
#include "services/client/ServiceException.h"
#include "services/client/ServicesAddress.h"
#include "services/server/Routes.h"
#include "services/server/ServicesServer.h"

namespace clienttest {

// A real services server on a loopback port of its own.
struct LocalServices {
  explicit LocalServices(std::function<void(services::server::ServerOptions&)> adjust = {}) {
    services::server::ServerOptions options;
    options.port = 0;
    options.threads = 8;
    if (adjust) adjust(options);
    server = std::make_unique<services::server::ServicesServer>(options);
    std::string error;
    if (!server->Start(error)) throw std::runtime_error(error);
  }
  std::string Url() const { return server->BaseUrl(); }

  std::unique_ptr<services::server::ServicesServer> server;
};

// Keeps the server from handling the requests asked for until they are let go, so a test can
// keep a call unanswered for as long as it needs, however fast or slow the machine. Made before
// the calls it may hold are sent; lets everything go when it goes.
class HeldRequests {
 public:
  explicit HeldRequests(services::server::ServicesServer& server) : state_(std::make_shared<State>()) {
    server.routes().http().set_pre_routing_handler([state = state_](const httplib::Request& req, httplib::Response&) {
      std::unique_lock lock(state->mutex);
      if (state->holding && req.method == state->method && req.path.find(state->path) != std::string::npos) {
        ++state->held;
        state->changed.notify_all();
        state->changed.wait(lock, [&] { return !state->holding; });
      }
      return httplib::Server::HandlerResponse::Unhandled;
    });
  }
  ~HeldRequests() { LetGo(); }
  HeldRequests(const HeldRequests&) = delete;
  HeldRequests& operator=(const HeldRequests&) = delete;

  // Requests of `method` whose path contains `pathPart`.
  void Hold(std::string method, std::string pathPart) {
    std::lock_guard lock(state_->mutex);
    state_->method = std::move(method);
    state_->path = std::move(pathPart);
    state_->holding = true;
  }
  void LetGo() {
    std::lock_guard lock(state_->mutex);
    state_->holding = false;
    state_->changed.notify_all();
  }
  // Waits until `count` requests have been held in all; twenty seconds at most.
  bool AwaitHeld(int count) {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, std::chrono::seconds(20), [&] { return state_->held >= count; });
  }
  int Held() const {
    std::lock_guard lock(state_->mutex);
    return state_->held;
  }

 private:
  // Shared with the server's handler, which may run after this object is gone.
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false;
    std::string method;
    std::string path;
    int held = 0;
  };
  std::shared_ptr<State> state_;
};

// A loopback port nothing listens on: a server's, once it has stopped.
inline int ClosedPort() {
  services::server::ServerOptions options;
  options.port = 0;
  services::server::ServicesServer server(options);
  std::string error;
  if (!server.Start(error)) throw std::runtime_error(error);
  const int port = server.Port();
  server.Stop();
  return port;
}

// Drains the queue as frames would until the task is done, a bounded number of times.
template <class T>
bool Pump(engine::MainThreadQueue& queue, const engine::Task<T>& task, int rounds = 10'000) {
  for (int i = 0; i < rounds && !task.IsDone(); ++i) {
    queue.Drain();
    if (!task.IsDone()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  queue.Drain();
  return task.IsDone();
}

// The service exception a finished task failed with; none when it succeeded or failed otherwise.
template <class T>
std::optional<services::client::ServiceException> FailureOf(const engine::Task<T>& task) {
  try {
    task.Get();
  } catch (const services::client::ServiceException& e) {
    return e;
  } catch (...) {
  }
  return std::nullopt;
}

inline services::client::TransportOptions WithTimeout(std::chrono::milliseconds timeout) {
  services::client::TransportOptions options;
  options.timeout = timeout;
  return options;
}

// A transport on its own queue, pointed at one base URL.
struct Client {
  explicit Client(const std::string& url, services::client::TransportOptions options = {})
      : queue(std::make_shared<engine::MainThreadQueue>()),
        transport(queue,
                  std::make_shared<services::client::ServicesAddress>(services::client::AddressOptions::For(url)),
                  options) {}

  std::shared_ptr<engine::MainThreadQueue> queue;
  services::client::HttpTransport transport;
};

}  // namespace clienttest
