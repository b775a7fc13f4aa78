#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "services/server/lobby/LobbyService.h"

namespace httplib {
class Server;
}

namespace services::server {

class AnalyticsIntake;
class MemoryAllocationStore;
class QuotaBook;
class RelayServer;
class RelayService;
class Router;
class SessionBook;

struct ServerOptions {
  std::string host = "127.0.0.1";
  int port = 7700;  // 0: any free port, read back with Port()
  // Accounts survive restarts in this folder's accounts.sqlite; in memory when none.
  std::optional<std::filesystem::path> dataFolder;
  // Threads answering requests; every open event stream holds one.
  int threads = 64;
  // Milliseconds of wall time; tests put in a clock of their own.
  std::function<int64_t()> clockMs;
  // The UDP relay: where it listens (port 0: any free one; the program's default is 7701), and
  // the host name written into the endpoints players are given (the listen host when empty).
  // Its allocations take ports of their own.
  std::string relayHost = "127.0.0.1";
  int relayPort = 0;
  std::string publicHost;
  // The ports allocations take, [first, first + count); any free ones when the count is 0. A
  // fixed range is what a firewall, or a forwarder standing in for the relay, can be told.
  std::uint16_t relayFirstAllocationPort = 0;
  std::uint16_t relayAllocationPortCount = 0;
  lobby::LobbyOptions lobbies;
  // Per-player call quotas; only a benchmark's server goes without.
  bool quotas = true;
  // The house ads' creatives, one JSON file each; none: every ad request is a no-fill.
  std::optional<std::filesystem::path> adsFolder;
  // Fault settings, so that players and tests see ads fail: the share of ad requests that are
  // filled (0 to 1, drawn from adSeed) and the milliseconds each ad answer waits (0 to 60000).
  double adFillRate = 1.0;
  int adLatencyMs = 0;
  std::uint64_t adSeed = 1;
  // How an ad answer waits out its latency; tests put in one of their own.
  std::function<void(int ms)> adWait;
  // The region consent is answered for: "eea" (players are asked) or "other".
  std::string consentRegion = "other";
};

// The services server: the HTTP API on a pool of threads of its own. Stopping, or destroying
// it, closes every connection and joins its threads.
class ServicesServer {
 public:
  explicit ServicesServer(ServerOptions options);
  ~ServicesServer();
  ServicesServer(const ServicesServer&) = delete;
  ServicesServer& operator=(const ServicesServer&) = delete;

  // Binds the relay and the API and starts answering; false with `error` saying why (an address
  // taken, say), with nothing left running.
  bool Start(std::string& error);
  void Stop();
  bool IsRunning() const;

  int Port() const { return port_; }
  int RelayPort() const;
  // "http://host:port", what clients are given.
  std::string BaseUrl() const;

  // Where the routes of each service are added.
  Router& routes() { return *router_; }
  lobby::LobbyService& lobbies() { return *lobbies_; }
  AnalyticsIntake& analytics() { return *analytics_; }
  // A fault setting changed while serving: ads start or stop failing to load. After Start.
  void SetAdFillRate(double fillRate) {
    if (setFillRate_) setFillRate_(fillRate);
  }

 private:
  ServerOptions options_;
  std::unique_ptr<httplib::Server> http_;
  std::unique_ptr<SessionBook> sessions_;
  std::unique_ptr<QuotaBook> quotas_;
  std::unique_ptr<Router> router_;
  std::unique_ptr<MemoryAllocationStore> allocations_;
  std::unique_ptr<RelayServer> relay_;
  std::unique_ptr<RelayService> relayService_;
  std::unique_ptr<lobby::LobbyService> lobbies_;
  std::unique_ptr<AnalyticsIntake> analytics_;
  std::thread serving_;
  std::function<void(double)> setFillRate_;
  int port_ = 0;
  bool relayRoutesAdded_ = false;
};

// The wall clock in milliseconds since 1970.
int64_t WallClockMs();

}  // namespace services::server
