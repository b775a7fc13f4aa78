#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "services/api/ErrorCodes.h"
#include "services/api/Result.h"
#include "services/api/Wire.h"
#include "services/api/FieldReader.h"
#include "services/api/Limits.h"
#include "services/server/Quotas.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace services::server {

class SessionBook;

// What a route answers instead of a result: the code and message of the error body, and for
// a refused quota the seconds of Retry-After.
class ServiceError : public std::runtime_error {
 public:
  ServiceError(api::ErrorCode code, std::string message, int retryAfterSeconds = 0)
      : std::runtime_error(std::move(message)), code_(code), retryAfter_(retryAfterSeconds) {}
  explicit ServiceError(api::ErrorCode code) : ServiceError(code, std::string(api::DescribeError(code))) {}
  explicit ServiceError(const api::Error& error) : ServiceError(error.code, error.message) {}

  api::ErrorCode code() const { return code_; }
  int retryAfterSeconds() const { return retryAfter_; }

 private:
  api::ErrorCode code_;
  int retryAfter_;
};

// One request as a route sees it: the body already parsed (an object, at most 64 KiB), the
// path's parameters, and the player the bearer token names.
struct Call {
  const httplib::Request& http;
  api::Json body;  // an empty object for a request without a body
  std::string playerId;  // empty for a route that asks for no token
  int64_t nowMs = 0;

  // The path parameter `index` of the route's pattern (0 is the first group).
  std::string PathPart(std::size_t index) const;
  std::optional<std::string> Header(std::string_view name) const;
};

enum class Method { Get, Post, Patch, Delete };

struct RouteRules {
  bool signedIn = true;           // a valid bearer token is required
  std::optional<CallKind> quota;  // counted against the caller's quota of that kind
  bool body = false;              // the request carries a JSON object

  static RouteRules Open(bool withBody = false) { return {false, std::nullopt, withBody}; }
  static RouteRules SignedIn(std::optional<CallKind> quota = std::nullopt, bool withBody = false) {
    return {true, quota, withBody};
  }
};

using RouteHandler = std::function<api::Json(Call&)>;
// A route that writes its own response: an event stream.
using StreamHandler = std::function<void(Call&, httplib::Response&)>;

// Holds the routes of the HTTP API and answers every request the same way: the body checked
// and parsed, the token and the quota checked, the handler's result or error written as JSON,
// and one log line (method, path, status, microseconds) that never holds a header or body.
class Router {
 public:
  Router(httplib::Server& http, SessionBook& sessions, QuotaBook& quotas, std::function<int64_t()> clockMs);

  // `pattern` is a regular expression over the path, its groups the path parts. Adding a route
  // again takes the place of the one before (a test's stand-in for a service).
  void Add(Method method, const std::string& pattern, RouteRules rules, RouteHandler handler);
  // The same checks, then the handler sets the response itself.
  void AddStream(Method method, const std::string& pattern, RouteRules rules, StreamHandler handler);

  // Only a benchmark's server turns quotas off, to load one server from a few clients.
  void EnforceQuotas(bool on) { quotasEnforced_ = on; }

  httplib::Server& http() { return http_; }
  int64_t NowMs() const { return clock_(); }

  // The same answer for an error outside any route (unknown path, body too large).
  static void WriteError(httplib::Response& res, api::ErrorCode code, std::string_view message, int retryAfter = 0);

 private:
  void Serve(const httplib::Request& req, httplib::Response& res, const RouteRules& rules, const StreamHandler& handler);
  void Register(Method method, const std::string& pattern, RouteRules rules, StreamHandler handler);

  struct Route {
    std::mutex mutex;
    RouteRules rules;
    StreamHandler handler;
  };

  httplib::Server& http_;
  std::mutex routesMutex_;
  std::map<std::pair<Method, std::string>, std::shared_ptr<Route>> routes_;
  SessionBook& sessions_;
  QuotaBook& quotas_;
  std::function<int64_t()> clock_;
  bool quotasEnforced_ = true;
};

// The body as the record a route reads, or the error that answers it.
template <class T>
T ReadBody(const Call& call) {
  api::Result<T> record = api::ReadRecord<T>(call.body);
  if (!record) throw ServiceError(record.error());
  return std::move(record).value();
}

}  // namespace services::server
