#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace services::client {

// The setting that asks for the services on this machine: one already running on the loopback
// default, or else one started inside the game.
inline constexpr std::string_view kEmbeddedSetting = "embedded";
inline constexpr std::string_view kEmbeddedDefaultUrl = "http://127.0.0.1:7700";

struct BaseUrl {
  std::string host;
  int port = 0;
  std::string Text() const { return "http://" + host + ":" + std::to_string(port); }
};

// "http://host:port" and nothing more: a host name or IPv4 address, a port 1..65535, no user,
// path or query (a user part would put a secret into settings and logs).
std::optional<BaseUrl> ParseBaseUrl(std::string_view text);
// Whether `text` is a services setting: "embedded" or a base URL.
bool IsServicesSetting(std::string_view text);

// Starts services inside this process and returns their base URL, or nothing when it cannot.
// The client cannot build a server itself; the program installs one.
using EmbeddedStarter = std::function<std::optional<std::string>()>;
// Process-wide, since an embedded server lives as long as the process. Empty removes it.
void SetEmbeddedStarter(EmbeddedStarter starter);

// Whether GET /v1/status at `baseUrl` answers as the game's services. Blocking.
bool AnswersAsServices(const std::string& baseUrl, std::chrono::milliseconds timeout);

struct AddressOptions {
  std::string setting = std::string(kEmbeddedSetting);
  // Where "embedded" looks for a server already running.
  std::string probe = std::string(kEmbeddedDefaultUrl);
  std::chrono::milliseconds probeTimeout{2000};
  // Empty: the one installed with SetEmbeddedStarter.
  EmbeddedStarter starter;

  static AddressOptions For(std::string setting) {
    AddressOptions options;
    options.setting = std::move(setting);
    return options;
  }
};

// Turns the services setting into the base URL calls go to. Resolution waits for the first
// online call, so a game that never goes online never probes or starts anything; it blocks, so
// it runs on a worker.
class ServicesAddress {
 public:
  explicit ServicesAddress(AddressOptions options = {});

  // The base URL, found once and kept; callers that come while it is being found wait for that
  // one answer. Throws ServiceException(ServiceUnreachable) when there is none, and tries again
  // at the next call.
  std::string Resolve();
  std::optional<std::string> Resolved() const;
  const std::string& Setting() const { return options_.setting; }

 private:
  std::string Find();

  AddressOptions options_;
  mutable std::mutex mutex_;
  std::optional<std::string> resolved_;
};

}  // namespace services::client
