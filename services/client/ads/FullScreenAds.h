#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "services/client/ads/AdTypes.h"

namespace engine {
class Application;
}

namespace services::client::ads {

// A loaded interstitial: full screen, with a close button after the creative's few seconds.
// One ad shows once; load another for the next time.
class InterstitialAd {
 public:
  using LoadCallback = std::function<void(std::shared_ptr<InterstitialAd> ad, std::optional<AdError> error)>;
  // Exactly one of ad and error is given.
  static void Load(engine::Application& app, std::string adUnitId, const AdRequest& request, LoadCallback callback);

  ~InterstitialAd();
  bool CanShowAd() const;  // loaded, not shown yet, not destroyed
  void Show();
  void Destroy();

  std::function<void()> OnAdFullScreenContentOpened;
  std::function<void()> OnAdFullScreenContentClosed;
  std::function<void(const AdError&)> OnAdFullScreenContentFailed;

  const std::string& CreativeId() const;

  struct Core;
  explicit InterstitialAd(std::shared_ptr<Core> core);

 private:
  std::shared_ptr<Core> core_;
};

// A loaded rewarded video: its time left on screen; the reward is earned only when it plays to
// the end; closing it early earns nothing.
class RewardedAd {
 public:
  using LoadCallback = std::function<void(std::shared_ptr<RewardedAd> ad, std::optional<AdError> error)>;
  static void Load(engine::Application& app, std::string adUnitId, const AdRequest& request, LoadCallback callback);

  ~RewardedAd();
  bool CanShowAd() const;
  void Show(std::function<void(Reward)> userRewardEarned);
  void Destroy();

  std::function<void()> OnAdFullScreenContentOpened;
  std::function<void()> OnAdFullScreenContentClosed;
  std::function<void(const AdError&)> OnAdFullScreenContentFailed;

  const std::string& CreativeId() const;

  struct Core;
  explicit RewardedAd(std::shared_ptr<Core> core);

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace services::client::ads
