#pragma once

#include <memory>

#include "game/ads/Admob.h"
#include "services/client/ads/FullScreenAds.h"

// A full-screen ad between matches. The game never hears that one was watched: only a later
// failed load calls the failure callback of the last show.
class InterstitialAdmob : public Admob {
 public:
  using Admob::Admob;
  ~InterstitialAdmob() override;

  void Initialize() override;
  void OnRequest() override;
  void OnShow() override;
  bool IsLoaded() override;
  void Destroy() override;
  void DestroyAd() override;

  std::shared_ptr<services::client::ads::InterstitialAd> interstitial;
};
