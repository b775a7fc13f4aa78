#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/ads/Ads.h"

// The mediation core: the live adapters, one per format, and the no-ads switch.
class Media {
 public:
  static inline const std::string NO_ADS = "NO_ADS";

  static std::vector<std::shared_ptr<Ads>>& adss();

  static bool NoAds();
  static void SetNoads(bool value);

  static bool BannerLoaded() { return !NoAds() && AnyLoaded(Ads::Type::Banner); }
  static bool InterstitialLoaded() { return !NoAds() && AnyLoaded(Ads::Type::Interstitial); }
  static bool NativeLoaded() { return !NoAds() && AnyLoaded(Ads::Type::Native); }
  // A video the player asked for is shown even with ads switched off.
  static bool RewardedLoaded() { return AnyLoaded(Ads::Type::Rewarded); }

  // Shows the first adapter of that format; nothing happens (and no callback is called) when
  // there is none.
  static void Show(Ads::Type type, std::function<void()> complete, std::function<void()> fail);

 private:
  static bool AnyLoaded(Ads::Type type);
};
