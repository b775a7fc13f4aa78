#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/ads/Ads.h"

// The mediation core: the live adapters, one per format, the identifiers of this platform and
// the no-ads switch.
class Media {
 public:
  static inline const std::string NO_ADS = "NO_ADS";

  // Which phone's identifiers apply. A desktop build takes the Android set: its own network
  // client serves it the same house ads, and with no identifier at all no ad could ever load.
  enum class Platform { Android, IPhone, Desktop };
  static Platform RunningPlatform();
  // For checks of the other platforms' identifiers.
  static void SetRunningPlatform(Platform platform);

  static std::vector<std::shared_ptr<Ads>>& adss();

  static bool NoAds();
  static void SetNoads(bool value);

  static std::string AndroidAppId();
  static std::string IOSAppId();
  static std::string BannerAndroidAdUnitId();
  static std::string BannerIOSAdUnitId();
  static std::string InterstitialAndroidAdUnitId();
  static std::string InterstitialIOSAdUnitId();
  static std::string RewardedAndroidAdUnitId();
  static std::string RewardedIOSAdUnitId();
  static std::string NativeAndroidAdUnitId();
  static std::string NativeIOSAdUnitId();
  static std::string AppId();
  static std::string BannerAdUnitId();
  static std::string InterstitialAdUnitId();
  static std::string RewardedAdUnitId();
  static std::string NativeAdUnitId();

  static bool BannerLoaded() { return !NoAds() && AnyLoaded(Ads::Type::Banner); }
  static bool InterstitialLoaded() { return !NoAds() && AnyLoaded(Ads::Type::Interstitial); }
  static bool NativeLoaded() { return !NoAds() && AnyLoaded(Ads::Type::Native); }
  // A video the player asked for is shown even with ads switched off.
  static bool RewardedLoaded() { return AnyLoaded(Ads::Type::Rewarded); }

  // Sets the network client up and appends one adapter per format; each starts its first load.
  static void Initialize();
  // Shows the first loaded adapter of that format; nothing happens (and no callback is called)
  // when none is loaded, or for banners and interstitials with ads switched off.
  static void Show(Ads::Type type, std::function<void()> complete, std::function<void()> fail);
  static void RequestAll();
  static void DestroyAll();
  static void HideAll();

 private:
  static bool AnyLoaded(Ads::Type type);
};
