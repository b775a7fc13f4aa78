/*
 * Turns one request to the services into a blocking HTTP exchange on a worker thread, and every
 * failure it recognises into a ServiceException. Send and Call hand SendBlocking to Run;
 * SendBlocking takes the address and token from EndpointBlocking, sends over a client made for
 * that one call, then sorts the outcome into JSON, refusal, bad answer, timeout or unreachable.
 * One mutex guards the token, the timeout, the stopping flag and the set of clients in flight,
 * which the destructor uses to cut calls short.
 */
#include "services/client/HttpTransport.h"

#include <httplib.h>

#include <charconv>
#include <thread>

#include "engine/log/Log.h"
#include "services/api/Records.h"

namespace services::client {

namespace {

using Clock = std::chrono::steady_clock;

std::optional<int> RetryAfter(const httplib::Response& res) {
  if (!res.has_header("Retry-After")) return std::nullopt;
  const std::string text = res.get_header_value("Retry-After");
  int seconds = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  // Only a whole, non-negative number of seconds counts: "120" gives 120, while "1.5", "-5", an
  // empty value, an HTTP date or a number too large for int gives nothing, so the caller sees no
  // wait rather than a wrong one.
  if (error != std::errc() || end != text.data() + text.size() || seconds < 0) return std::nullopt;
  return seconds;
}

}  // namespace

HttpTransport::HttpTransport(std::shared_ptr<engine::MainThreadQueue> queue, std::shared_ptr<ServicesAddress> address,
                             TransportOptions options)
    : queue_(std::move(queue)),
      address_(std::move(address)),
      options_(options),
      pool_(std::make_unique<engine::WorkerPool>(options.threads)) {}

HttpTransport::~HttpTransport() {
  {
    std::lock_guard lock(mutex_);
    // Set under the same lock that SendBlocking holds when it registers its client. From here on
    // no client can join inFlight_, so the set only shrinks and the loop below can end.
    stopping_ = true;
  }
  // A stop that lands before a call has its socket does nothing, so it is repeated until every
  // call has let go; each wait is short and the calls end within their timeout regardless.
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (inFlight_.empty()) break;
      // The pointers lead to locals of SendBlocking, which removes them under this mutex before
      // they go out of scope, so they stay valid while the lock is held.
      for (httplib::Client* client : inFlight_) client->stop();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // An empty set does not mean idle workers: a job may still be resolving the address. Joining
  // here lets it run into the stopping check while the mutex and the other members still exist.
  pool_.reset();
}

void HttpTransport::SetSessionToken(std::string token) {
  std::lock_guard lock(mutex_);
  token_ = std::move(token);
}

void HttpTransport::ClearSessionToken() {
  std::lock_guard lock(mutex_);
  token_.reset();
}

bool HttpTransport::HasSessionToken() const {
  std::lock_guard lock(mutex_);
  return token_.has_value();
}

void HttpTransport::SetTimeout(std::chrono::milliseconds timeout) {
  std::lock_guard lock(mutex_);
  options_.timeout = timeout;
}

std::chrono::milliseconds HttpTransport::Timeout() const {
  std::lock_guard lock(mutex_);
  return options_.timeout;
}

std::string_view HttpTransport::MethodName(Method method) {
  switch (method) {
    case Method::Get: return "GET";
    case Method::Post: return "POST";
    case Method::Patch: return "PATCH";
    case Method::Delete: return "DELETE";
  }
  return "GET";
}

// Without a '?' find gives npos and substr keeps the whole path; "/v1/lobbies/query?x=1" becomes
// "/v1/lobbies/query".
std::string HttpTransport::Route(const std::string& path) { return path.substr(0, path.find('?')); }

// Builds the exception but leaves the throwing to the caller, since the event stream stores it
// instead.
ServiceException HttpTransport::BadAnswer(Method method, const std::string& path, const std::string& what) {
  return ServiceException(api::ErrorCode::BadResponse, std::string(api::DescribeError(api::ErrorCode::BadResponse)) +
                                                           " to " + std::string(MethodName(method)) + " " +
                                                           Route(path) + ": " + what);
}

engine::Task<api::Json> HttpTransport::Send(Method method, std::string path, std::optional<api::Json> body, Auth auth) {
  return Run([this, method, path = std::move(path), body = std::move(body), auth] {
    return SendBlocking(method, path, body, auth);
  });
}

HttpTransport::Endpoint HttpTransport::EndpointBlocking() {
  // Resolving comes before the lock, because it may block and would otherwise hold up whoever sets
  // the token or the timeout meanwhile.
  std::optional<BaseUrl> url = ParseBaseUrl(address_->Resolve());
  if (!url) throw ServiceException(api::ErrorCode::ServiceUnreachable);
  std::lock_guard lock(mutex_);
  // The token is copied, so a call under way keeps the one it began with even if it is replaced or
  // cleared.
  return {url->host, url->port, token_};
}

api::Json HttpTransport::SendBlocking(Method method, const std::string& path, const std::optional<api::Json>& body,
                                      Auth auth) {
  const std::string what = std::string(MethodName(method)) + " " + Route(path);
  try {
    // Must be called without mutex_ held: it takes that mutex itself, and std::mutex cannot be
    // locked twice by one thread.
    const Endpoint endpoint = EndpointBlocking();
    std::chrono::milliseconds timeout;
    {
      std::lock_guard lock(mutex_);
      timeout = options_.timeout;
    }
    // Checked before anything is sent, so a missing token costs no request to the services.
    if (auth == Auth::Bearer && !endpoint.sessionToken) throw ServiceException(api::ErrorCode::TokenMissing);

    httplib::Client client(endpoint.host, endpoint.port);
    client.set_connection_timeout(timeout);
    client.set_read_timeout(timeout);
    client.set_write_timeout(timeout);
    client.set_keep_alive(false);

    httplib::Request req;
    req.method = std::string(MethodName(method));
    req.path = path;
    req.set_header("Accept", "application/json");
    if (auth == Auth::Bearer) req.set_header("Authorization", "Bearer " + *endpoint.sessionToken);
    if (body) {
      req.body = api::Dump(*body);
      req.set_header("Content-Type", "application/json");
    }
    std::string received;
    bool tooLarge = false;
    const std::size_t limit = options_.maxResponseBytes;
    req.content_receiver = [&](const char* data, std::size_t length, uint64_t, uint64_t) {
      // An answer of exactly the limit passes and one byte more aborts the transfer. The abort
      // makes send report failure like a lost connection, and tooLarge is what tells the two apart
      // afterwards.
      if (received.size() + length > limit) {
        tooLarge = true;
        return false;
      }
      received.append(data, length);
      return true;
    };

    {
      std::lock_guard lock(mutex_);
      // Check and insert share one lock: were they apart, the destructor could find the set empty
      // between them and miss this client.
      if (stopping_) throw ServiceException(api::ErrorCode::ServiceUnreachable, "the game is closing its connections");
      inFlight_.insert(&client);
    }
    httplib::Response res;
    httplib::Error error = httplib::Error::Success;
    const auto started = Clock::now();
    const bool answered = client.send(req, res, error);
    const auto took = Clock::now() - started;
    {
      std::lock_guard lock(mutex_);
      inFlight_.erase(&client);
    }

    if (!answered) {
      if (tooLarge) throw BadAnswer(method, path, "larger than " + std::to_string(limit) + " bytes");
      // A read that timed out and a dropped connection fail alike; only the first can have
      // waited the whole timeout.
      const bool waitedOut = error == httplib::Error::ConnectionTimeout ||
                             ((error == httplib::Error::Read || error == httplib::Error::Write) && took >= timeout);
      // With a timeout of 10 s, a read error after 10 s is a Timeout, while one after 0.3 s is
      // reported below as a dropped connection.
      if (waitedOut) throw ServiceException(api::ErrorCode::Timeout);
      const std::string why = error == httplib::Error::Connection ? "no connection could be made"
                              : error == httplib::Error::Read || error == httplib::Error::Write
                                  ? "the connection dropped"
                                  : httplib::to_string(error);
      throw ServiceException(api::ErrorCode::ServiceUnreachable,
                             std::string(api::DescribeError(api::ErrorCode::ServiceUnreachable)) + ": " + why);
    }
    if (res.status >= 200 && res.status < 300) {
      api::Result<api::Json> answer = api::ParseObject(received);
      // This holds for calls that ignore the answer too: a 2xx whose body does not parse as an
      // object still fails.
      if (!answer) throw BadAnswer(method, path, answer.error().message);
      return std::move(answer).value();
    }
    // Whatever is not 2xx lands here, redirects included, as the client is not told to follow
    // them.
    api::Result<api::ErrorBody> refusal = api::ParseRecord<api::ErrorBody>(received);
    if (!refusal) throw BadAnswer(method, path, "HTTP " + std::to_string(res.status) + " without an error body");
    throw ServiceException(refusal->code, refusal->message, RetryAfter(res));
  } catch (const ServiceException& e) {
    engine::Log::Warning("Services: {} failed: {}", what, e.what());
    // Rethrows the same exception, so the code, message and retry wait reach the task unchanged
    // after the one log line.
    throw;
  }
}

}  // namespace services::client
