/*
 * Owns one banner view, loads it and puts it on screen. OnRequest and OnShow create the view on
 * demand and do nothing while ads are switched off. A finished load is announced to the rest of
 * the game through EventDispatcher.
 */
#include "game/ads/BannerAdmob.h"

#include "game/ads/Media.h"
#include "game/core/EventDispatcher.h"

// The network client takes a view or ad off the screen when its last holder lets go.
BannerAdmob::~BannerAdmob() = default;

void BannerAdmob::CreateView() {
  // Without an application no view is made, which is why callers test bannerView again afterwards.
  if (app_ == nullptr) return;
  bannerView = std::make_shared<services::client::ads::BannerView>(*app_, AdUnitId, services::client::ads::AdSize::Banner(),
                                                                   services::client::ads::AdPosition::Top);
  // shared_from_this needs a shared_ptr that already owns this adapter, so this cannot run from a
  // constructor.
  auto self = std::static_pointer_cast<BannerAdmob>(shared_from_this());
  bannerView->OnBannerAdLoaded = Guarded(self, [](BannerAdmob& ad) { ad.HandleOnAdLoaded(); });
  bannerView->OnBannerAdLoadFailed =
      Guarded(self, [](BannerAdmob& ad, const services::client::ads::AdError& error) { ad.HandleOnAdFailedToLoad(error); });
  bannerView->OnAdFullScreenContentClosed = Guarded(self, [](BannerAdmob& ad) { ad.HandleOnAdClosed(); });
}

void BannerAdmob::Initialize() {
  if (bannerView) DestroyAd();
  CreateView();
  Request();
}

void BannerAdmob::OnRequest() {
  // With ads switched off nothing loads, and no further load is scheduled.
  if (Media::NoAds()) return;
  if (!bannerView) CreateView();
  if (!bannerView) return;
  request = GetAdRequest();
  bannerView->LoadAd(*request);
}

void BannerAdmob::HandleOnAdLoaded() {
  Admob::HandleOnAdLoaded();
  EventDispatcher::Instance().Dispatch(EventKey::BANNER_ADMOB_LOADED);
}

void BannerAdmob::OnShow() {
  if (Media::NoAds()) return;
  if (!bannerView) CreateView();
  if (!bannerView) return;
  // Reuses the request OnRequest stored and builds one only if there is none yet.
  if (!request) request = GetAdRequest();
  bannerView->LoadAd(*request);
  bannerView->Show();
}

void BannerAdmob::Hide() {
  if (bannerView) bannerView->Hide();
}

void BannerAdmob::Destroy() {
  if (!bannerView) return;
  bannerView->Hide();
  bannerView->Destroy();
}

// Clearing the pointer makes the next OnRequest or OnShow build a new view.
void BannerAdmob::DestroyAd() {
  if (bannerView) bannerView->Destroy();
  bannerView.reset();
}
