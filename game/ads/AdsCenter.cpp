/*
 * Passes the game's ad requests on to Media and paces interstitials with a countdown. The first
 * component to wake claims the shared reference, survives scene loads and sets Media up; its Start
 * then builds the countdown. Until both have run, ShowInter returns without showing or calling
 * back, while the other formats go straight to Media.
 */
#include "game/ads/AdsCenter.h"

#include "engine/assets/Reflect.h"
#include "engine/loop/Application.h"
#include "engine/object/GameObject.h"
#include "engine/object/Scene.h"
#include "engine/object/SceneManager.h"

void AdsCenter::Reflect(engine::Reflector& r) { r.Field("interTimeCount", interTimeCount); }

void AdsCenter::Awake() {
  // Returning before Media::Initialize matters: a second call would append another set of
  // adapters.
  if (instance) {
    engine::Destroy(gameObject());
    return;
  }
  engine::SceneManager::Of(app()).DontDestroyOnLoad(gameObject());
  instance = this;
  Media::Initialize();
}

void AdsCenter::Start() {
  if (instance.Get() != this) return;
  interTime = std::make_unique<TimeCountDown>(INTER_KEY, interTimeCount, true);
  // The first interstitial of every launch may show at once.
  interTime->Clear();
}

void AdsCenter::ShowBanner(const std::string& /*location*/, std::function<void()> onComplete, std::function<void()> onFail) {
  Media::Show(Ads::Type::Banner, std::move(onComplete), std::move(onFail));
}

void AdsCenter::ShowInter(const std::string& /*location*/, std::function<void()> onComplete, std::function<void()> onFail) {
  AdsCenter* center = Instance();
  if (center == nullptr || !center->interTime) return;
  TimeCountDown& window = *center->interTime;
  // With secondsLimit at 45, an offset of 44 stops here and 45 goes on. Neither callback runs on
  // this return.
  if (window.TimeOffset() < window.secondsLimit || !Media::InterstitialLoaded()) return;
  Media::Show(Ads::Type::Interstitial, std::move(onComplete), std::move(onFail));
  window.SetFirstDay(TimeCountDown::Now());
}

void AdsCenter::ShowReward(const std::string& /*location*/, std::function<void()> onComplete, std::function<void()> onFail) {
  // Calling an empty std::function throws, so each wrapper tests the caller's callback first.
  auto complete = [done = std::move(onComplete)] {
    if (done) done();
  };
  auto fail = [failed = std::move(onFail)] {
    if (failed) failed();
  };
  Media::Show(Ads::Type::Rewarded, complete, fail);
}

void AdsCenter::ShowNative(const std::string& /*location*/, std::function<void()> onComplete, std::function<void()> onFail) {
  Media::Show(Ads::Type::Native, std::move(onComplete), std::move(onFail));
}
