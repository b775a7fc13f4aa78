#include "services/client/ServicesAddress.h"

#include <httplib.h>

#include <charconv>

#include "engine/log/Log.h"
#include "services/api/FieldReader.h"
#include "services/api/Limits.h"
#include "services/client/ServiceException.h"

namespace services::client {

namespace {

std::mutex starterMutex;
EmbeddedStarter& InstalledStarter() {
  static EmbeddedStarter starter;
  return starter;
}

constexpr std::string_view kHostCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.-";

template <class Rep, class Period>
void SetTimeouts(httplib::Client& client, std::chrono::duration<Rep, Period> timeout) {
  // Each phase gets the whole timeout, so a probe given 2000 ms can take longer than that in
  // total.
  client.set_connection_timeout(timeout);
  client.set_read_timeout(timeout);
  client.set_write_timeout(timeout);
}

}  // namespace

std::optional<BaseUrl> ParseBaseUrl(std::string_view text) {
  constexpr std::string_view kScheme = "http://";
  if (text.substr(0, kScheme.size()) != kScheme) return std::nullopt;
  std::string_view rest = text.substr(kScheme.size());
  const std::size_t colon = rest.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view host = rest.substr(0, colon);
  std::string_view port = rest.substr(colon + 1);
  if (host.empty() || host.size() > api::kMaxHostBytes || host.front() == '.' || host.front() == '-') return std::nullopt;
  if (host.find_first_not_of(kHostCharacters) != std::string_view::npos) return std::nullopt;
  int number = 0;
  // from_chars stops at the first character that is not a digit, so `end` must reach the end of
  // the text: "7700/x" stops at the slash and is refused.
  auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
  if (port.empty() || error != std::errc() || end != port.data() + port.size() || number < 1 || number > 65535) {
    return std::nullopt;
  }
  return BaseUrl{std::string(host), number};
}

bool IsServicesSetting(std::string_view text) { return text == kEmbeddedSetting || ParseBaseUrl(text).has_value(); }

void SetEmbeddedStarter(EmbeddedStarter starter) {
  std::lock_guard lock(starterMutex);
  InstalledStarter() = std::move(starter);
}

bool AnswersAsServices(const std::string& baseUrl, std::chrono::milliseconds timeout) {
  std::optional<BaseUrl> url = ParseBaseUrl(baseUrl);
  if (!url) return false;
  httplib::Client client(url->host, url->port);
  SetTimeouts(client, timeout);
  httplib::Result res = client.Get("/v1/status");
  // Another program may hold the port, so a 200 is not enough: the body must also name the
  // service.
  if (!res || res->status != 200) return false;
  api::Result<api::Json> body = api::ParseObject(res->body);
  if (!body) return false;
  auto service = body->find("service");
  return service != body->end() && service->is_string() && *service == "airhockey-services";
}

ServicesAddress::ServicesAddress(AddressOptions options) : options_(std::move(options)) {}

std::string ServicesAddress::Resolve() {
  // Held through the whole of Find, so a starter must not call back into this object. When Find
  // throws, resolved_ stays empty.
  std::lock_guard lock(mutex_);
  if (!resolved_) {
    resolved_ = Find();
    engine::Log::Info("Online services at {}", *resolved_);
  }
  return *resolved_;
}

std::optional<std::string> ServicesAddress::Resolved() const {
  // Also waits while a Resolve is probing or starting, since both take the same lock.
  std::lock_guard lock(mutex_);
  return resolved_;
}

std::string ServicesAddress::Find() {
  if (options_.setting != kEmbeddedSetting) {
    std::optional<BaseUrl> url = ParseBaseUrl(options_.setting);
    if (!url) {
      throw ServiceException(api::ErrorCode::ServiceUnreachable,
                             "the services address is neither \"embedded\" nor http://host:port");
    }
    return url->Text();
  }
  if (AnswersAsServices(options_.probe, options_.probeTimeout)) return options_.probe;
  // The starter is copied under starterMutex but called after its release, so a slow start does
  // not hold up SetEmbeddedStarter.
  EmbeddedStarter starter = options_.starter;
  if (!starter) {
    std::lock_guard lock(starterMutex);
    starter = InstalledStarter();
  }
  if (!starter) {
    throw ServiceException(api::ErrorCode::ServiceUnreachable,
                           "no services answer on this machine and this program cannot start them");
  }
  std::optional<std::string> started = starter();
  if (!started || !ParseBaseUrl(*started)) {
    throw ServiceException(api::ErrorCode::ServiceUnreachable, "the services could not be started in the game");
  }
  return *started;
}

}  // namespace services::client
