#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "engine/routine/MainThreadQueue.h"
#include "engine/routine/Task.h"
#include "services/api/FieldReader.h"
#include "services/api/Wire.h"
#include "services/client/ServiceException.h"
#include "services/client/ServicesAddress.h"

namespace httplib {
class Client;
}

namespace services::client {

enum class Method { Get, Post, Patch, Delete };

// Whether a call carries the session token. Only sign-in and the status go without.
enum class Auth { Bearer, None };

struct TransportOptions {
  // Bounds connecting, and each read and write of one call.
  std::chrono::milliseconds timeout{10'000};
  unsigned threads = 2;
  // A larger answer is a broken server, not a bigger buffer.
  std::size_t maxResponseBytes = 16u * 1024 * 1024;
};

// Every call to the services: run on a few worker threads of its own, never on a frame, and
// finished on the main thread through the application's queue. Failures arrive as
// ServiceException: the server's code and message for a refusal, ServiceUnreachable when no
// answer came, Timeout when it came too late, BadResponse when it was not what the API says.
// Its log lines name the method and route only: never a header, a body or the token.
class HttpTransport {
 public:
  HttpTransport(std::shared_ptr<engine::MainThreadQueue> queue, std::shared_ptr<ServicesAddress> address,
                TransportOptions options = {});
  // Cuts calls in flight short and joins the workers; their tasks are abandoned.
  ~HttpTransport();
  HttpTransport(const HttpTransport&) = delete;
  HttpTransport& operator=(const HttpTransport&) = delete;

  // The bearer token of every later call but sign-in.
  void SetSessionToken(std::string token);
  void ClearSessionToken();
  bool HasSessionToken() const;

  void SetTimeout(std::chrono::milliseconds timeout);
  std::chrono::milliseconds Timeout() const;

  // The answer's JSON object.
  engine::Task<api::Json> Send(Method method, std::string path, std::optional<api::Json> body = std::nullopt,
                               Auth auth = Auth::Bearer);
  // The answer read as the record R.
  template <class R>
  engine::Task<R> Call(Method method, std::string path, std::optional<api::Json> body = std::nullopt,
                       Auth auth = Auth::Bearer) {
    return Run([this, method, path = std::move(path), body = std::move(body), auth] {
      return Read<R>(method, path, SendBlocking(method, path, body, auth));
    });
  }

  // Blocking work of a service (a call with file work around it) on the transport's workers,
  // finished on the main thread.
  template <class F>
  auto Run(F work) {
    underway_->fetch_add(1);
    // Counted down only once the answer is on the queue, so a caller that sees no call underway
    // and an empty queue knows every answer has been handed over.
    return engine::RunAsync(*pool_, queue_, std::move(work), [underway = underway_] { underway->fetch_sub(1); });
  }
  // Calls submitted and not answered yet.
  std::size_t CallsUnderway() const { return underway_->load(); }

  // For code already on a worker: the call itself, blocking.
  api::Json SendBlocking(Method method, const std::string& path, const std::optional<api::Json>& body, Auth auth);
  template <class R>
  static R Read(Method method, const std::string& path, const api::Json& answer) {
    api::Result<R> record = api::ReadRecord<R>(answer);
    if (!record) throw BadAnswer(method, path, record.error().message);
    return std::move(record).value();
  }

  const std::shared_ptr<engine::MainThreadQueue>& Queue() const { return queue_; }
  ServicesAddress& Address() { return *address_; }

  static std::string_view MethodName(Method method);
  // The route as logs show it: the path without its query.
  static std::string Route(const std::string& path);
  static ServiceException BadAnswer(Method method, const std::string& path, const std::string& what);

 private:
  // The event stream opens connections of its own, with the same address and token.
  friend class EventStream;

  // The base URL (resolved on the calling worker) and the token. Blocking.
  struct Endpoint {
    std::string host;
    int port = 0;
    std::optional<std::string> sessionToken;
  };
  Endpoint EndpointBlocking();

  std::shared_ptr<engine::MainThreadQueue> queue_;
  std::shared_ptr<ServicesAddress> address_;
  TransportOptions options_;
  mutable std::mutex mutex_;
  std::optional<std::string> token_;
  bool stopping_ = false;
  std::set<httplib::Client*> inFlight_;
  std::shared_ptr<std::atomic<std::size_t>> underway_ = std::make_shared<std::atomic<std::size_t>>(0);
  // Last: joined first, while everything its jobs use is still there.
  std::unique_ptr<engine::WorkerPool> pool_;
};

}  // namespace services::client
