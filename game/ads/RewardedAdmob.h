#pragma once

#include <memory>

#include "game/ads/Admob.h"
#include "services/client/ads/FullScreenAds.h"

// A video the player chose to watch; the completion callback of the show runs once the video
// has paid out, and never when it was closed early.
class RewardedAdmob : public Admob {
 public:
  using Admob::Admob;
  ~RewardedAdmob() override;

  void Initialize() override;
  void OnRequest() override;
  void OnShow() override;
  bool IsLoaded() override;
  void Destroy() override;
  void DestroyAd() override;

  // Nothing subscribes it: the reward reaches the game through the show's own callback.
  void HandleRewardBasedVideoRewarded(const services::client::ads::Reward& reward);

  std::shared_ptr<services::client::ads::RewardedAd> rewardBasedVideo;
};
