#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "engine/loop/Application.h"
#include "engine/loop/HeadlessBackend.h"
#include "engine/object/GameObject.h"
#include "engine/object/Scene.h"
#include "engine/object/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIEventSystem.h"
#include "services/api/AdRecords.h"
#include "services/client/ads/MobileAds.h"
#include "services/server/Routes.h"
#include "services/server/ServicesServer.h"

namespace adtest {

namespace api = services::api;
namespace server = services::server;

// What the stand-in network was asked, and how it answers. Shared with the server's handlers.
struct NetworkState {
  std::mutex mutex;
  bool fill = true;
  std::string region = "eea";
  int adRequests = 0;
  std::string lastNpa;
  std::string lastUnit;
  std::string lastFormat;
  int consentRequests = 0;
  api::ConsentInfoRequest lastConsent;
};

inline api::AdCreative CreativeFor(const std::string& format) {
  api::AdCreative c;
  c.id = format + "-house";
  c.title = "Neon Table Pro";
  c.body = "Faster pucks, brighter boards.";
  c.action = "Play now";
  c.accent = "#ffcc33";
  c.background = "#101828";
  c.art = format == "rewarded" ? "coins" : "puck";
  c.seconds = 0;  // the client's own defaults: 5 s to close, 15 s to the reward
  return c;
}

// A real services server on a loopback port of its own, with the ad and consent routes of the
// contract standing in for the network's own.
struct StandInNetwork {
  StandInNetwork() {
    server::ServerOptions options;
    options.port = 0;
    options.threads = 8;
    services = std::make_unique<server::ServicesServer>(options);
    server::Router& routes = services->routes();
    routes.Add(server::Method::Get, "/v1/ads/([^/]{1,64})", server::RouteRules::Open(),
               [state = state](server::Call& call) {
                 const std::string format = call.PathPart(0);
                 std::lock_guard lock(state->mutex);
                 ++state->adRequests;
                 state->lastFormat = format;
                 state->lastUnit = call.http.get_param_value("unit");
                 state->lastNpa = call.http.get_param_value("npa");
                 api::AdResponse answer;
                 answer.filled = state->fill;
                 answer.personalised = state->lastNpa == "0";
                 if (state->fill) answer.creative = CreativeFor(format);
                 return api::ToJson(answer);
               });
    routes.Add(server::Method::Post, "/v1/consent/info", server::RouteRules::Open(true),
               [state = state](server::Call& call) {
                 const auto request = server::ReadBody<api::ConsentInfoRequest>(call);
                 std::lock_guard lock(state->mutex);
                 ++state->consentRequests;
                 state->lastConsent = request;
                 const std::string region = request.debugGeography == 1   ? "eea"
                                            : request.debugGeography == 2 ? "other"
                                                                          : state->region;
                 api::ConsentInfoResponse answer;
                 answer.consentRequired = region == "eea";
                 answer.formAvailable = answer.consentRequired;
                 answer.region = region;
                 return api::ToJson(answer);
               });
    routes.Add(server::Method::Get, "/v1/consent/form", server::RouteRules::Open(), [](server::Call&) {
      api::ConsentFormRecord form{"Your data, your call",
                                  "We and our partners use your data to choose the ads you see. You can change "
                                  "your mind at any time in the settings.",
                                  "Consent", "Do not consent"};
      return api::ToJson(form);
    });
    std::string error;
    if (!services->Start(error)) throw std::runtime_error(error);
  }

  std::string Url() const { return services->BaseUrl(); }
  void SetFill(bool fill) {
    std::lock_guard lock(state->mutex);
    state->fill = fill;
  }
  void SetRegion(std::string region) {
    std::lock_guard lock(state->mutex);
    state->region = std::move(region);
  }
  int AdRequests() const {
    std::lock_guard lock(state->mutex);
    return state->adRequests;
  }
  std::string LastNpa() const {
    std::lock_guard lock(state->mutex);
    return state->lastNpa;
  }
  std::string LastUnit() const {
    std::lock_guard lock(state->mutex);
    return state->lastUnit;
  }

  std::shared_ptr<NetworkState> state = std::make_shared<NetworkState>();
  std::unique_ptr<server::ServicesServer> services;
};

// A headless game of 1080 × 1920 with a canvas like the game's and one button on it, pointed
// at a network address.
struct AdGame {
  explicit AdGame(const std::string& network) {
    auto owned = std::make_unique<engine::HeadlessBackend>(1080, 1920);
    backend = owned.get();
    app = std::make_unique<engine::Application>(std::move(owned), 1);
    engine::UIEventSystem::Of(*app);
    engine::GameObject& canvas = Scene().CreateObject("GameCanvas");
    canvas.AddComponent<engine::RectTransform>();
    canvas.AddComponent<engine::CanvasScaler>().matchWidthOrHeight = 0.5f;
    canvas.AddComponent<engine::Canvas>().sortingOrder = 20;
    engine::GameObject& play = Scene().CreateObject("Play", &canvas.transform());
    play.AddComponent<engine::RectTransform>().Stretch();  // the whole screen: any tap lands on it
    play.AddComponent<engine::Image>();
    play.AddComponent<engine::Button>().AddListener([this] { ++gameClicks; });
    Ads().SetNetworkAddress(network);
    Frames(1);
  }

  engine::Scene& Scene() { return engine::SceneManager::Of(*app).Active(); }
  services::client::ads::MobileAds& Ads() { return services::client::ads::MobileAds::Of(*app); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) app->Step();
  }
  // Frames until `done` holds; answers come over a real socket, so the wall clock has to pass
  // too. Bounded, so a lost answer fails the test instead of hanging it.
  bool FramesUntil(const std::function<bool()>& done, int rounds = 5000) {
    for (int i = 0; i < rounds; ++i) {
      if (done()) return true;
      app->Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  // A tap at a point counted from the top of the screen, as CloseButtonPoint gives it.
  void TapFromTop(engine::Vector2 point) {
    const float y = static_cast<float>(backend->Height()) - point.y;
    backend->Push(engine::AppEvent::Pointer(engine::AppEventType::PointerDown, 0, point.x, y));
    backend->Push(engine::AppEvent::Pointer(engine::AppEventType::PointerUp, 0, point.x, y));
    Frames(1);
  }
  void PressKey(int key) {
    engine::AppEvent down(engine::AppEventType::KeyDown);
    down.key = key;
    engine::AppEvent up(engine::AppEventType::KeyUp);
    up.key = key;
    backend->Push(down);
    backend->Push(up);
    Frames(1);
  }

  engine::HeadlessBackend* backend;
  std::unique_ptr<engine::Application> app;
  int gameClicks = 0;
};

}  // namespace adtest
