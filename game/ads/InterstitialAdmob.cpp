/*
 * Holds one full-screen ad at a time. OnRequest discards the held ad and starts a load whose
 * callback stores the new one; OnShow shows it only if it is still showable, and otherwise does
 * nothing.
 */
#include "game/ads/InterstitialAdmob.h"

#include <stdexcept>

// The network client takes a view or ad off the screen when its last holder lets go.
InterstitialAdmob::~InterstitialAdmob() = default;

void InterstitialAdmob::Initialize() {
  DestroyAd();
  Request();
}

void InterstitialAdmob::OnRequest() {
  DestroyAd();
  // Unlike BannerAdmob, which quietly returns, a missing application raises an exception here.
  if (app_ == nullptr) throw std::logic_error("no application");
  auto self = std::static_pointer_cast<InterstitialAdmob>(shared_from_this());
  services::client::ads::InterstitialAd::Load(
      *app_, AdUnitId, GetAdRequest(),
      Guarded(self, [](InterstitialAdmob& adapter, std::shared_ptr<services::client::ads::InterstitialAd> ad,
                       std::optional<services::client::ads::AdError> error) {
        // No ad counts as a failure even without an error; the handler then gets a default
        // AdError.
        if (error || !ad) {
          adapter.HandleOnAdFailedToLoad(error.value_or(services::client::ads::AdError{}));
          return;
        }
        adapter.HandleOnAdLoaded();
        adapter.interstitial = ad;
        auto held = std::static_pointer_cast<InterstitialAdmob>(adapter.shared_from_this());
        ad->OnAdFullScreenContentClosed = Guarded(held, [](InterstitialAdmob& again) { again.HandleOnAdClosed(); });
      }));
}

void InterstitialAdmob::OnShow() {
  if (IsLoaded()) interstitial->Show();
}

bool InterstitialAdmob::IsLoaded() { return interstitial && interstitial->CanShowAd(); }

void InterstitialAdmob::Destroy() {
  if (interstitial) interstitial->Destroy();
}

// Dropping the pointer as well makes IsLoaded false until another load succeeds.
void InterstitialAdmob::DestroyAd() {
  if (interstitial) interstitial->Destroy();
  interstitial.reset();
}
