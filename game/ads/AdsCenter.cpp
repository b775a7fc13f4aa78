#include "game/ads/AdsCenter.h"

void AdsCenter::ShowInter(const std::string& /*location*/, std::function<void()> onComplete,
                          std::function<void()> onFail) {
  if (!Media::InterstitialLoaded()) return;
  Media::Show(Ads::Type::Interstitial, std::move(onComplete), std::move(onFail));
}
