/*
 * Holds the ad identifiers as strings that stay empty until a reflector fills them. Media reads
 * them through AdsResource and chooses between the Android and the iOS value.
 */
#pragma once

#include <string>

#include "engine/assets/Reflect.h"

// The ad network's identifiers of this game and its ad units, one set per phone platform.
class IDResource {
 public:
  std::string AndroidAppId;
  std::string BannerAndroidAdUnitId;
  std::string InterstitialAndroidAdUnitId;
  std::string RewardedAndroidAdUnitId;
  std::string NativeAndroidAdUnitId;
  std::string IOSAppId;
  std::string BannerIOSAdUnitId;
  std::string InterstitialIOSAdUnitId;
  std::string RewardedIOSAdUnitId;
  std::string NativeIOSAdUnitId;

  // The quoted names tie the members to the stored asset. A member can be renamed freely, but
  // changing its string means changing the asset too.
  void Reflect(engine::Reflector& r) {
    r.Field("AndroidAppId", AndroidAppId);
    r.Field("BannerAndroidAdUnitId", BannerAndroidAdUnitId);
    r.Field("InterstitialAndroidAdUnitId", InterstitialAndroidAdUnitId);
    r.Field("RewardedAndroidAdUnitId", RewardedAndroidAdUnitId);
    r.Field("NativeAndroidAdUnitId", NativeAndroidAdUnitId);
    r.Field("IOSAppId", IOSAppId);
    r.Field("BannerIOSAdUnitId", BannerIOSAdUnitId);
    r.Field("InterstitialIOSAdUnitId", InterstitialIOSAdUnitId);
    r.Field("RewardedIOSAdUnitId", RewardedIOSAdUnitId);
    r.Field("NativeIOSAdUnitId", NativeIOSAdUnitId);
  }
};
