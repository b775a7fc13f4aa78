#include "game/ads/AdsCenter.h"

void AdsCenter::ShowInter(const std::string& /*location*/, std::function<void()> onComplete,
                          std::function<void()> onFail) {
  if (!Media::InterstitialLoaded()) return;
  Media::Show(Ads::Type::Interstitial, std::move(onComplete), std::move(onFail));
}

void AdsCenter::ShowBanner(const std::string& /*location*/, std::function<void()> onComplete,
                           std::function<void()> onFail) {
  Media::Show(Ads::Type::Banner, std::move(onComplete), std::move(onFail));
}

void AdsCenter::ShowReward(const std::string& /*location*/, std::function<void()> onComplete,
                           std::function<void()> onFail) {
  auto complete = [done = std::move(onComplete)] {
    if (done) done();
  };
  auto fail = [failed = std::move(onFail)] {
    if (failed) failed();
  };
  Media::Show(Ads::Type::Rewarded, complete, fail);
}
