#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "game/ads/Ads.h"
#include "services/client/ads/AdTypes.h"

namespace engine {
class Application;
}

// What the three ad-network adapters share: the callbacks of the last show, the load under way
// and the back-off that spaces reloads out after failures, from at once up to ten minutes.
// Loads start, and callbacks reach the game, through MainThreadQueue.
class Admob : public Ads, public std::enable_shared_from_this<Admob> {
 public:
  static constexpr std::array<double, 14> retryTimes = {0, 2, 5, 10, 20, 60, 60, 120, 120, 240, 240, 400, 400, 600};

  Admob(std::string adUnitId, Type adType);

  // Adapters are made through this, which runs Initialize once the adapter can hand out
  // references to itself (so the first load starts at creation, as the facade expects).
  template <class T>
  static std::shared_ptr<T> Create(std::string adUnitId, Type adType) {
    auto adapter = std::make_shared<T>(std::move(adUnitId), adType);
    adapter->Initialize();
    return adapter;
  }

  void Show(std::function<void()> complete, std::function<void()> fail) override;
  void Request() override;
  void Hide() override {}

  virtual void OnRequest() = 0;
  virtual void OnShow() = 0;
  virtual void HandleOnAdFailedToLoad(const services::client::ads::AdError& error);
  virtual void HandleOnAdClosed();
  virtual void HandleOnAdLoaded();
  virtual void DestroyAd() {}

  static double GetRetryTime(int retry);
  // Queues `callback` for the next pass of the main-thread queue; `delayTime` is not used.
  void Call(std::function<void()> callback, float delayTime = 0.0f);
  services::client::ads::AdRequest GetAdRequest() const;

  std::function<void()> OnComplete;
  std::function<void()> OnFail;
  bool requesting = false;
  int retry = 0;

 protected:
  // A callback of the network that outlives its adapter does nothing.
  template <class Self, class F>
  static auto Guarded(const std::shared_ptr<Self>& self, F&& body) {
    return [weak = std::weak_ptr<Self>(self), body = std::forward<F>(body)](auto&&... args) {
      if (auto alive = weak.lock()) body(*alive, std::forward<decltype(args)>(args)...);
    };
  }

  engine::Application* app_;
};
