#pragma once

#include <chrono>
#include <initializer_list>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/input/Input.h"
#include "engine/object/Scene.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Camera.h"
#include "engine/ui/Text.h"
#include "game/frames/StackUI.h"
#include "game/online/BallNetwork.h"
#include "game/online/CenterCollisionNetwork.h"
#include "game/online/EndGamePopup.h"
#include "game/online/OnlineGameManager.h"
#include "game/online/PlayerControlNetwork.h"
#include "game/online/ScoreNetworkUI.h"
#include "game/online/ViewRefineNetwork.h"
#include "net/NetworkManager.h"
#include "net/NetworkObject.h"
#include "support/GameTestSupport.h"

namespace onlinetest {

// The two seats of the test field. Seat 0's box is the one the clamp table is written for, and
// both home points lie outside their boxes, so a clamped home point shows.
inline const PositionData kSeat0{{0.0f, -5.0f}, {0.0f, -2.0f}, {-2.0f, -4.0f}, {2.0f, 0.0f}};
inline const PositionData kSeat1{{0.0f, 5.0f}, {0.0f, 2.0f}, {-2.0f, 0.0f}, {2.0f, 4.0f}};

inline constexpr const char* kPuck = "online/PuckNetwork";

// One phone in an online match: the game headless, with a camera, the popup stack and the match
// controller in its scene, and the paddle as its player template.
struct OnlinePeer : gametest::GameApp {
  OnlinePeer() : net(net::NetworkManager::Of(*app)) {
    engine::Scene& s = scene();
    engine::GameObject& camera = s.CreateObject("Main Camera");
    camera.SetTag("MainCamera");
    camera.transform().SetPosition({0.0f, 0.0f, -10.0f});
    camera.AddComponent<engine::Camera>().orthographicSize = 8.0f;
    stack = &s.CreateObject("Canvas").AddComponent<StackUI>();
    engine::GameObject& controller = s.CreateObject("OnlineGameManager");
    controller.AddComponent<net::NetworkObject>();
    manager = &controller.AddComponent<OnlineGameManager>();
    view = &controller.AddComponent<ViewRefineNetwork>();
    view->gamePlayUI = engine::Ref<engine::GameObject>(&s.CreateObject("GamePlayUI"));
    view->goalParent = view->gamePlayUI;
    view->others.emplace_back(&s.CreateObject("Board"));
    view->goal1 = "ui/Goal1";
    view->goal2 = "ui/Goal2";
    manager->positionDatas = {kSeat0, kSeat1};
    manager->ballTemplate = kPuck;
    net.RegisterSpawnable(kPuck);
    for (int seat = 0; seat < 2; ++seat) {
      // Goal zones off the table, where a test puts the puck by hand.
      engine::GameObject& zone = s.CreateObject("Goal" + std::to_string(seat), &controller.transform());
      zone.transform().SetPosition({20.0f, seat == 0 ? -5.0f : 5.0f, 0.0f});
      zone.AddComponent<engine::BoxCollider2D>().SetSize({2.0f, 2.0f});
      zone.GetComponent<engine::BoxCollider2D>()->SetTrigger(true);
      CenterCollisionNetwork& goal = zone.AddComponent<CenterCollisionNetwork>();
      goal.particle = engine::Ref<engine::ParticleSystem>(&zone.AddComponent<engine::ParticleSystem>());
      manager->centerCollisions.emplace_back(&goal);
      engine::GameObject& label = s.CreateObject("Score" + std::to_string(seat));
      ScoreNetworkUI& ui = label.AddComponent<ScoreNetworkUI>();
      ui.score = engine::Ref<engine::Text>(&label.AddComponent<engine::Text>());
      manager->scoreNetworkUIs.emplace_back(&ui);
    }
    net.RegisterSpawnable("PlayerNetwork", [](engine::Scene& scene) {
      engine::GameObject& o = scene.CreateObject("PlayerNetwork");
      o.AddComponent<net::NetworkObject>();
      o.AddComponent<engine::Rigidbody2D>().SetBodyType(engine::RigidbodyType2D::Kinematic);
      o.AddComponent<PlayerControlNetwork>();
      return &o;
    });
    net.SetPlayerTemplate("PlayerNetwork");
  }

  // The paddle on seat i of this peer.
  PlayerControlNetwork* Seat(std::size_t i) const {
    return i < manager->playerControlNetworks.size() ? manager->playerControlNetworks[i].Get() : nullptr;
  }
  std::vector<PlayerControlNetwork*> Paddles() { return scene().FindObjectsOfType<PlayerControlNetwork>(); }
  BallNetwork* Puck() const { return engine::SceneManager::Of(*app).FindObjectOfType<BallNetwork>(); }
  std::vector<BallNetwork*> Pucks() const {
    std::vector<BallNetwork*> all;
    engine::SceneManager::Of(*app).ForEachScene([&all](engine::Scene& scene) {
      for (BallNetwork* b : scene.FindObjectsOfType<BallNetwork>()) all.push_back(b);
    });
    return all;
  }
  std::string Label(std::size_t seat) const { return manager->scoreNetworkUIs.at(seat)->score->text; }
  EndGamePopup* Popup() const { return dynamic_cast<EndGamePopup*>(stack->Current()); }

  // The primary pointer at a world point, through this peer's camera.
  void Pointer(engine::AppEventType type, engine::Vector2 world) {
    engine::Vector3 s = engine::Camera::Main(*app)->WorldToScreenPoint({world.x, world.y, 0.0f});
    app->QueueEvent(engine::AppEvent::Pointer(type, 0, s.x, s.y));
  }

  net::NetworkManager& net;
  StackUI* stack = nullptr;
  OnlineGameManager* manager = nullptr;
  ViewRefineNetwork* view = nullptr;
};

// An event log on one peer's bus, taken off that bus again whichever game ran last.
struct PeerEventLog {
  PeerEventLog(OnlinePeer& peer, std::vector<EventKey> keys) : app(peer.app.get()) {
    app->MakeCurrent();
    log.emplace(std::move(keys));
  }
  ~PeerEventLog() {
    app->MakeCurrent();
    log.reset();
  }
  PeerEventLog(const PeerEventLog&) = delete;
  PeerEventLog& operator=(const PeerEventLog&) = delete;

  engine::Application* app;
  std::optional<gametest::EventLog> log;
};

// Frames of every peer until `done` holds, a bounded number of rounds; the short sleep lets
// loopback datagrams land.
template <class F>
bool Until(std::initializer_list<OnlinePeer*> peers, F done, int rounds = 3000) {
  for (int i = 0; i < rounds; ++i) {
    if (done()) return true;
    for (OnlinePeer* p : peers) p->app->Step();
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  return done();
}

inline void Frames(std::initializer_list<OnlinePeer*> peers, int rounds) {
  Until(peers, [] { return false; }, rounds);
}

// Host and client on loopback. The host is started; the client joins when asked.
struct Match {
  Match() {
    host.app->MakeCurrent();
    host.net.Transport().SetConnectionData("127.0.0.1", 0);
    host.net.StartHost();
    client.net.Transport().SetConnectionData("127.0.0.1", host.net.Transport().ListenPort());
  }
  bool Join(OnlinePeer& peer, std::size_t paddlesThere = 2) {
    peer.app->MakeCurrent();
    return peer.net.StartClient() && Until({&host, &client}, [&] {
             return peer.manager->PlayerCount() == static_cast<int>(paddlesThere) &&
                    host.manager->PlayerCount() == static_cast<int>(paddlesThere);
           });
  }
  bool Join() { return Join(client); }

  OnlinePeer host;
  OnlinePeer client;
};

}  // namespace onlinetest
