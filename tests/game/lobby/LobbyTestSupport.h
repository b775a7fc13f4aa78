#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/routine/MainThreadQueue.h"
#include "engine/routine/Task.h"
#include "engine/routine/Timers.h"
#include "game/lobby/LobbyManager.h"
#include "game/lobby/LocalPlayer.h"
#include "game/lobby/ServiceAuthenticator.h"
#include "services/client/AuthenticationService.h"
#include "services/client/ServiceException.h"
#include "services/server/ServicesServer.h"

namespace lobbytest {

// One main thread and one clock for every player and for the server: the clock moves only when a
// test moves it, and a call's round trip takes none of it, so waits are measured exactly.
struct World {
  explicit World(std::function<void(services::server::ServerOptions&)> adjust = {}) {
    services::server::ServerOptions options;
    options.port = 0;
    options.threads = 8;
    options.clockMs = [this] { return nowMs.load(); };
    if (adjust) adjust(options);
    server = std::make_unique<services::server::ServicesServer>(options);
    std::string error;
    if (!server->Start(error)) throw std::runtime_error(error);
  }
  ~World() { server->Stop(); }

  std::int64_t Now() const { return nowMs.load(); }

  // Hands every answer over: the queue drained until no call of any player is underway.
  void Settle();
  // Moves the clock on in 10 ms steps, settling at each.
  void Advance(std::int64_t ms);
  // Moves the clock until `done` holds, `limitMs` at most; true when it held.
  template <class F>
  bool AdvanceUntil(F done, std::int64_t limitMs) {
    Settle();
    for (std::int64_t moved = 0; !done() && moved < limitMs; moved += 10) Advance(10);
    return done();
  }
  // Frames without moving the clock until `done` holds (events come on a thread of the
  // server's), five seconds of real time at most.
  template <class F>
  bool Until(F done) {
    for (int i = 0; i < 5000 && !done(); ++i) {
      queue->Drain();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    queue->Drain();
    return done();
  }

  std::atomic<std::int64_t> nowMs{1'800'000'000'000};
  std::shared_ptr<engine::MainThreadQueue> queue = std::make_shared<engine::MainThreadQueue>();
  engine::Timers timers{[this] { return nowMs.load(); }};
  std::unique_ptr<services::server::ServicesServer> server;
  std::vector<services::client::AuthenticationService*> players;
};

// A signed-in player with a lobby client and a local self.
struct Player {
  Player(World& world, const std::string& name) : world(world), authentication(world.queue) {
    world.players.push_back(&authentication);
    services::client::InitializationOptions options;
    options.services = world.server->BaseUrl();
    engine::Task<bool> signedIn =
        ServiceAuthenticator::TrySignInAsync(authentication, world.timers, options, name);
    world.Settle();
    if (!signedIn.IsDone() || !signedIn.Get()) throw std::runtime_error("no sign-in for " + name);
    me = std::make_shared<LocalPlayer>(authentication.PlayerId(), 0, false, name);
    lobby = std::make_unique<LobbyManager>(authentication, world.timers);
  }
  ~Player() {
    lobby.reset();
    std::erase(world.players, &authentication);
  }

  // The result of a call that needs no wait on the clock.
  template <class T>
  T Await(const engine::Task<T>& task) {
    world.Settle();
    if (!task.IsDone()) throw std::runtime_error("the call is still waiting");
    return task.Get();
  }
  void Await(const engine::Task<>& task) {
    world.Settle();
    if (!task.IsDone()) throw std::runtime_error("the call is still waiting");
    task.Get();
  }

  const std::string& Id() const { return authentication.PlayerId(); }

  World& world;
  services::client::AuthenticationService authentication;
  std::shared_ptr<LocalPlayer> me;
  std::unique_ptr<LobbyManager> lobby;
};

inline void World::Settle() {
  for (int i = 0; i < 100'000; ++i) {
    queue->Drain();
    bool underway = false;
    for (auto* player : players) {
      if (auto* transport = player->Transport()) underway = underway || transport->CallsUnderway() != 0;
    }
    if (!underway && queue->Pending() == 0) return;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  throw std::runtime_error("calls still underway after twenty seconds");
}

inline void World::Advance(std::int64_t ms) {
  for (std::int64_t moved = 0; moved < ms; moved += 10) {
    nowMs += 10;
    timers.Poll();
    Settle();
  }
}

// The service error a finished task failed with.
template <class T>
std::optional<services::client::ServiceException> FailureOf(const engine::Task<T>& task) {
  try {
    task.Get();
  } catch (const services::client::ServiceException& e) {
    return e;
  }
  return std::nullopt;
}

}  // namespace lobbytest
