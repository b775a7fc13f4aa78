#pragma once

#include <functional>
#include <memory>
#include <string>

#include "services/client/ads/AdTypes.h"

namespace engine {
class Application;
}

namespace services::client::ads {

// A banner strip at the top (or bottom) of the screen. Each LoadAd fetches a new ad; it shows
// once loaded and Show has been called, until Hide or Destroy. Events may come after the
// caller let go of the view: they are dropped then.
class BannerView {
 public:
  BannerView(engine::Application& app, std::string adUnitId, AdSize size, AdPosition position);
  ~BannerView();
  BannerView(const BannerView&) = delete;
  BannerView& operator=(const BannerView&) = delete;

  std::function<void()> OnBannerAdLoaded;
  std::function<void(const AdError&)> OnBannerAdLoadFailed;
  // A player who followed a banner came back.
  std::function<void()> OnAdFullScreenContentClosed;

  void LoadAd(const AdRequest& request);
  void Show();
  void Hide();
  // Takes the strip off the screen for good; later calls do nothing.
  void Destroy();

  bool IsShowing() const;
  bool IsDestroyed() const;
  const std::string& AdUnitId() const;
  // The creative on screen ("" when none has loaded).
  std::string CreativeId() const;

  // Shared with the client's overlay, which draws the strip.
  struct Core;

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace services::client::ads
