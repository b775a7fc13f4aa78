#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/math/Vector2.h"
#include "engine/object/Scene.h"
#include "net/NetworkBehaviour.h"
#include "net/NetworkManager.h"
#include "net/NetworkObject.h"
#include "net/NetworkTransform.h"
#include "support/EngineTestSupport.h"

namespace nettest {

// Fixed ids of the test paddle's calls.
inline constexpr std::uint32_t kSetTarget = 1631145334;
inline constexpr std::uint32_t kReset = 4120540148;
inline constexpr std::uint32_t kUnowned = 77;

// A paddle as the match has one: a host-written target and score, a call to the host that
// only the owner may make, one anyone may make, and a call to every peer.
class TestPaddle final : public net::NetworkBehaviour {
  ENGINE_COMPONENT(TestPaddle)

 public:
  TestPaddle() {
    RegisterHostRpc<engine::Vector2>(kSetTarget, "SetTarget", [this](engine::Vector2 v, const net::RpcParams& p) {
      targetCalls.push_back(p.senderClientId);
      moveTarget.SetValue(v);
    });
    RegisterHostRpc<std::int32_t>(
        kUnowned, "Ping", [this](std::int32_t v, const net::RpcParams&) { pings.push_back(v); }, false);
    RegisterEveryoneRpc<>(kReset, "OnReset", [this](const net::RpcParams&) { ++resets; });
  }

  void OnNetworkSpawn() override {
    ++spawns;
    score.AddListener([this](const std::int32_t& before, const std::int32_t& now) { scoreChanges.push_back({before, now}); });
  }
  void OnNetworkDespawn() override {
    ++despawns;
    ++*despawnsSeen;
  }

  net::NetworkVariable<engine::Vector2> moveTarget{this};
  net::NetworkVariable<std::int32_t> score{this};

  std::vector<std::uint32_t> targetCalls;
  std::vector<std::int32_t> pings;
  std::vector<std::pair<std::int32_t, std::int32_t>> scoreChanges;
  int resets = 0;
  int spawns = 0;
  int despawns = 0;
  // Outlives the paddle, for tests that look after it has been destroyed.
  std::shared_ptr<int> despawnsSeen = std::make_shared<int>(0);
};

// Something the host spawns that is not a player: it moves and grows, and counts.
class TestPuck final : public net::NetworkBehaviour {
  ENGINE_COMPONENT(TestPuck)

 public:
  net::NetworkVariable<std::int32_t> hits{this, 0};
};

// One game: a headless application with its networking and the two templates.
struct Peer {
  Peer() : net(net::NetworkManager::Of(*game.app)) {
    net.RegisterSpawnable("Paddle", [](engine::Scene& scene) {
      engine::GameObject& o = scene.CreateObject("Paddle");
      o.AddComponent<net::NetworkObject>();
      o.AddComponent<TestPaddle>();
      return &o;
    });
    net.RegisterSpawnable("Puck", [](engine::Scene& scene) {
      engine::GameObject& o = scene.CreateObject("Puck");
      o.AddComponent<net::NetworkObject>().SetTemplateName("Puck");
      o.AddComponent<net::NetworkTransform>().syncScale = true;
      o.AddComponent<TestPuck>();
      return &o;
    });
    net.SetPlayerTemplate("Paddle");
  }

  std::vector<TestPaddle*> Paddles() { return game.scene().FindObjectsOfType<TestPaddle>(); }
  TestPaddle* PaddleOf(std::uint32_t owner) {
    for (TestPaddle* p : Paddles()) {
      if (p->IsSpawned() && p->OwnerClientId() == owner) return p;
    }
    return nullptr;
  }
  // Spawned to outlive its scene, it lives among the surviving objects.
  TestPuck* Puck() { return engine::SceneManager::Of(*game.app).FindObjectOfType<TestPuck>(); }

  enginetest::HeadlessApp game;
  net::NetworkManager& net;
};

// Frames of every peer until `done` holds, a bounded number of rounds; the short sleep lets
// loopback datagrams land.
template <class F>
bool Until(std::initializer_list<Peer*> peers, F done, int rounds = 3000) {
  for (int i = 0; i < rounds; ++i) {
    if (done()) return true;
    for (Peer* p : peers) p->game.app->Step();
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  return done();
}

// Frames of every peer, a fixed number of times: for checking that something does not happen.
inline void Frames(std::initializer_list<Peer*> peers, int rounds) {
  Until(peers, [] { return false; }, rounds);
}

}  // namespace nettest
