/*
 * Holds an ad unit's id and format for the adapters, which must supply hiding, requesting and the
 * loaded check themselves.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "game/ads/IMedia.h"

// Base of the ad adapters, one per format.
class Ads : public IMedia {
 public:
  enum class Type : int32_t { Rewarded = 0, Interstitial = 1, Banner = 2, Native = 3 };

  Ads(std::string adUnitId, Type adType) : AdUnitId(std::move(adUnitId)), type(adType) {}

  virtual void Hide() = 0;
  virtual void Request() = 0;
  virtual bool IsLoaded() = 0;

  std::string AdUnitId;
  Type type;
};
