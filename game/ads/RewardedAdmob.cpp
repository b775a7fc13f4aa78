/*
 * Holds at most one rewarded video for the base ad class. A request drops the held ad, loads
 * another and stores it from the load callback; a show passes the earned reward on to OnComplete.
 * The callbacks are tied to a shared pointer to this adapter, so a shared_ptr must own the object
 * before a request or a show, or shared_from_this throws.
 */
#include "game/ads/RewardedAdmob.h"

#include <stdexcept>

// The network client takes a view or ad off the screen when its last holder lets go.
RewardedAdmob::~RewardedAdmob() = default;

void RewardedAdmob::Initialize() {
  DestroyAd();
  Request();
}

void RewardedAdmob::OnRequest() {
  DestroyAd();
  if (app_ == nullptr) throw std::logic_error("no application");
  auto self = std::static_pointer_cast<RewardedAdmob>(shared_from_this());
  services::client::ads::RewardedAd::Load(
      *app_, AdUnitId, GetAdRequest(),
      Guarded(self, [](RewardedAdmob& adapter, std::shared_ptr<services::client::ads::RewardedAd> ad,
                       std::optional<services::client::ads::AdError> error) {
        // A load that brings neither an ad nor an error also counts as failed; the handler then
        // gets a default-constructed error.
        if (error || !ad) {
          adapter.HandleOnAdFailedToLoad(error.value_or(services::client::ads::AdError{}));
          return;
        }
        adapter.HandleOnAdLoaded();
        adapter.rewardBasedVideo = ad;
        auto held = std::static_pointer_cast<RewardedAdmob>(adapter.shared_from_this());
        ad->OnAdFullScreenContentClosed = Guarded(held, [](RewardedAdmob& again) { again.HandleOnAdClosed(); });
      }));
}

void RewardedAdmob::OnShow() {
  if (!IsLoaded()) return;
  auto self = std::static_pointer_cast<RewardedAdmob>(shared_from_this());
  rewardBasedVideo->Show(Guarded(self, [](RewardedAdmob& adapter, services::client::ads::Reward) { adapter.Call(adapter.OnComplete); }));
}

void RewardedAdmob::HandleRewardBasedVideoRewarded(const services::client::ads::Reward& /*reward*/) { Call(OnComplete); }

bool RewardedAdmob::IsLoaded() { return rewardBasedVideo && rewardBasedVideo->CanShowAd(); }

// The video stays until the next load replaces it.
void RewardedAdmob::Destroy() {}

void RewardedAdmob::DestroyAd() {
  // The explicit Destroy is needed because reset only drops this reference, and another holder
  // could keep the ad alive.
  if (rewardBasedVideo) rewardBasedVideo->Destroy();
  rewardBasedVideo.reset();
}
