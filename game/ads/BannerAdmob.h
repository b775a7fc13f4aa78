#pragma once

#include <memory>
#include <optional>

#include "game/ads/Admob.h"
#include "services/client/ads/BannerView.h"

// The banner strip at the top of the screen. Every show starts a fresh load into the one view.
class BannerAdmob : public Admob {
 public:
  using Admob::Admob;
  ~BannerAdmob() override;

  void Initialize() override;
  void OnRequest() override;
  void OnShow() override;
  void HandleOnAdLoaded() override;
  bool IsLoaded() override { return true; }
  void Hide() override;
  void Destroy() override;
  void DestroyAd() override;

  std::shared_ptr<services::client::ads::BannerView> bannerView;
  std::optional<services::client::ads::AdRequest> request;

 private:
  void CreateView();
};
