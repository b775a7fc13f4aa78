/*
 * Puts one path of checks in front of each HTTP route. Register hands a pattern to httplib once
 * and keeps its rules and handler in a shared Route; each request then goes through Serve, which
 * parses the body, authenticates, counts the quota and calls the handler, in that order. A step
 * refuses by throwing, and Serve turns the exception into a JSON error and logs the request either
 * way. The router must outlive the server's use of its routes.
 */
#include "services/server/Routes.h"

#include <httplib.h>

#include <chrono>

#include "engine/log/Log.h"
#include "services/api/Records.h"
#include "services/server/Sessions.h"

namespace services::server {

std::string Call::PathPart(std::size_t index) const {
  // Match 0 is the whole path, so part 0 is match 1. With one group there are two matches:
  // PathPart(0) gives the group and PathPart(1) an empty string.
  return index + 1 < http.matches.size() ? std::string(http.matches[index + 1]) : std::string();
}

std::optional<std::string> Call::Header(std::string_view name) const {
  std::string key(name);
  if (!http.has_header(key.c_str())) return std::nullopt;
  return http.get_header_value(key.c_str());
}

Router::Router(httplib::Server& http, SessionBook& sessions, QuotaBook& quotas, std::function<int64_t()> clockMs)
    : http_(http), sessions_(sessions), quotas_(quotas), clock_(std::move(clockMs)) {}

void Router::WriteError(httplib::Response& res, api::ErrorCode code, std::string_view message, int retryAfter) {
  res.status = api::HttpStatusFor(code);
  if (retryAfter > 0) res.set_header("Retry-After", std::to_string(retryAfter));
  res.set_content(api::Dump(api::ToJson(api::Error{code, std::string(message)})), "application/json");
}

void Router::Add(Method method, const std::string& pattern, RouteRules rules, RouteHandler handler) {
  Register(method, pattern, rules, [handler = std::move(handler)](Call& call, httplib::Response& res) {
    // The answer is written only after the handler returns; if it throws, Serve writes the error
    // instead.
    api::Json result = handler(call);
    res.status = 200;
    res.set_content(api::Dump(result), "application/json");
  });
}

void Router::AddStream(Method method, const std::string& pattern, RouteRules rules, StreamHandler handler) {
  Register(method, pattern, rules, std::move(handler));
}

void Router::Register(Method method, const std::string& pattern, RouteRules rules, StreamHandler handler) {
  std::shared_ptr<Route> route;
  {
    std::lock_guard lock(routesMutex_);
    std::shared_ptr<Route>& slot = routes_[{method, pattern}];
    // A known method and pattern is changed in place: httplib uses the first handler that matches,
    // so a second registration would never be reached.
    if (slot) {
      std::lock_guard replace(slot->mutex);
      slot->rules = rules;
      slot->handler = std::move(handler);
      return;
    }
    slot = std::make_shared<Route>();
    slot->rules = rules;
    slot->handler = std::move(handler);
    route = slot;
  }
  auto serve = [this, route](const httplib::Request& req, httplib::Response& res) {
    RouteRules rules;
    StreamHandler handler;
    {
      // Copied under the lock and run outside it, so a slow handler holds up neither a replacement
      // nor other calls. A call already past this point finishes with the old handler.
      std::lock_guard lock(route->mutex);
      rules = route->rules;
      handler = route->handler;
    }
    Serve(req, res, rules, handler);
  };
  switch (method) {
    case Method::Get: http_.Get(pattern, serve); break;
    case Method::Post: http_.Post(pattern, serve); break;
    case Method::Patch: http_.Patch(pattern, serve); break;
    case Method::Delete: http_.Delete(pattern, serve); break;
  }
}

void Router::Serve(const httplib::Request& req, httplib::Response& res, const RouteRules& rules,
                   const StreamHandler& handler) {
  const auto started = std::chrono::steady_clock::now();
  try {
    Call call{req, api::Json::object(), {}, clock_()};
    if (rules.body) {
      // Checked before parsing, so an oversized body costs no parse; exactly kMaxBodyBytes still
      // passes.
      if (req.body.size() > api::kMaxBodyBytes) throw ServiceError(api::ErrorCode::BodyTooLarge);
      api::Result<api::Json> parsed = api::ParseObject(req.body);
      if (!parsed) throw ServiceError(parsed.error());
      call.body = std::move(parsed).value();
    }
    if (rules.signedIn) {
      std::optional<std::string> authorization = call.Header("Authorization");
      Caller caller = sessions_.Authenticate(authorization, call.nowMs);
      if (!caller.ok()) throw ServiceError(caller.error);
      call.playerId = caller.playerId;
      // The quota is keyed by player, so it has to follow authentication. A bad body or a failed
      // sign-in uses none of it, but a call the handler later refuses has been counted.
      if (rules.quota && quotasEnforced_) {
        if (std::optional<int> wait = quotas_.Refuse(call.playerId, *rules.quota, call.nowMs)) {
          throw ServiceError(api::ErrorCode::RateLimited, std::string(api::DescribeError(api::ErrorCode::RateLimited)),
                             *wait);
        }
      }
    }
    handler(call, res);
  } catch (const ServiceError& e) {
    WriteError(res, e.code(), e.what(), e.retryAfterSeconds());
  } catch (const std::exception& e) {
    // The exception's own text goes to the log only; the caller gets the general description.
    engine::Log::Error("{} {}: the route failed: {}", req.method, req.path, e.what());
    WriteError(res, api::ErrorCode::Internal, api::DescribeError(api::ErrorCode::Internal));
  }
  const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
  engine::Log::Info("{} {} {} {}us", req.method, req.path, res.status, took.count());
}

}  // namespace services::server
