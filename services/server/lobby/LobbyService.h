#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "services/server/lobby/EventStreams.h"
#include "services/server/lobby/LobbyStore.h"

namespace services::server {
class Router;
}

namespace services::server::lobby {

struct LobbyOptions {
  LobbySettings rules;
  StreamSettings streams;
  // How often inactive lobbies are looked for, in wall time; the lobby clock decides which are.
  int64_t sweepEveryMs = 1000;
};

// The lobby service of one server: its store, its event streams, and the sweeper that deletes
// lobbies left inactive.
class LobbyService {
 public:
  LobbyService(std::unique_ptr<LobbyStore> store, LobbyOptions options, std::function<int64_t()> clockMs);
  ~LobbyService();
  LobbyService(const LobbyService&) = delete;
  LobbyService& operator=(const LobbyService&) = delete;

  LobbyStore& store() { return *store_; }
  EventStreams& streams() { return streams_; }

 private:
  void SweepUntilStopped();

  std::unique_ptr<LobbyStore> store_;
  LobbyOptions options_;
  std::function<int64_t()> clock_;
  EventStreams streams_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread sweeper_;
};

// The routes under /v1/lobbies.
void AddLobbyRoutes(Router& routes, LobbyService& lobbies);

}  // namespace services::server::lobby
