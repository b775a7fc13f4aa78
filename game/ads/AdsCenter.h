#pragma once

#include <functional>
#include <string>

#include "game/ads/Media.h"

// What screens and modes call to show ads. Until an ad network is wired in, nothing is ever
// loaded, so every caller takes its no-ad path.
class AdsCenter {
 public:
  static void ShowInter(const std::string& location, std::function<void()> onComplete = {},
                        std::function<void()> onFail = {});
  // The banner at `location`; a fresh load each time, shown only once one is loaded.
  static void ShowBanner(const std::string& location, std::function<void()> onComplete = {},
                         std::function<void()> onFail = {});
  // A rewarded video. The adapter always gets two callbacks, whatever the caller passed.
  static void ShowReward(const std::string& location, std::function<void()> onComplete = {},
                         std::function<void()> onFail = {});
};
