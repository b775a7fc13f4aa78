/*
 * Carries a full-screen ad from its request to the screen. LoadFullScreen asks the loader for a
 * creative, then builds a core and the public object around it; the object owns the core, and the
 * core points back until the object's destructor clears that pointer. Show passes ShowRefusal
 * first, then marks the core shown and hands it to the overlay. Events go the other way, from the
 * core through RaiseAdEvent to the handlers the object has at that moment.
 */
#include "services/client/ads/FullScreenAds.h"

#include <utility>

#include "engine/loop/Application.h"
#include "services/client/ads/AdCores.h"
#include "services/client/ads/AdLoader.h"
#include "services/client/ads/AdOverlay.h"
#include "services/client/ads/MobileAds.h"

namespace services::client::ads {

void FullScreenCore::RaiseOpened() {
  // The captured shared_ptr keeps the core alive while the event waits in a queue. The owner and
  // its handler are looked up only when the event runs, so an ad object destroyed meanwhile is not
  // called.
  RaiseAdEvent(link, [self = shared_from_this()] {
    self->WithOwner([](auto& ad) {
      if (ad.OnAdFullScreenContentOpened) ad.OnAdFullScreenContentOpened();
    });
  });
}

void FullScreenCore::RaiseClosed() {
  RaiseAdEvent(link, [self = shared_from_this()] {
    self->WithOwner([](auto& ad) {
      if (ad.OnAdFullScreenContentClosed) ad.OnAdFullScreenContentClosed();
    });
  });
}

void FullScreenCore::RaiseFailed(AdError error) {
  RaiseAdEvent(link, [self = shared_from_this(), error = std::move(error)] {
    self->WithOwner([&](auto& ad) {
      if (ad.OnAdFullScreenContentFailed) ad.OnAdFullScreenContentFailed(error);
    });
  });
}

void FullScreenCore::RaiseReward(Reward reward) {
  RaiseAdEvent(link, [self = shared_from_this(), reward = std::move(reward)] {
    // Goes to the callback kept in the core, not to the owner, so a reward can still arrive after
    // the RewardedAd object is gone.
    if (self->onReward) self->onReward(reward);
  });
}

namespace {

bool CanShow(const FullScreenCore& core) {
  MobileAds* ads = core.link->ads;
  if (ads == nullptr || core.shown || core.destroyed) return false;
  // Age runs in unscaled time, so an ad also ages while the game is paused; at exactly
  // kAdLifetimeSeconds it has expired.
  return ads->App().time().unscaledTime - core.requestedAt < kAdLifetimeSeconds;
}

// Why Show cannot go on, or nothing when it can.
std::optional<AdError> ShowRefusal(const FullScreenCore& core) {
  MobileAds* ads = core.link->ads;
  if (ads == nullptr) return AdError{AdErrorCode::Internal, "the ad network client is gone"};
  if (core.destroyed) return AdError{AdErrorCode::InvalidRequest, "the ad was destroyed"};
  if (core.shown) return AdError{AdErrorCode::AlreadyShown, "the ad was shown already"};
  // A missing client, a destroyed ad and a shown one are ruled out above, so false can only mean
  // age here.
  if (!CanShow(core)) return AdError{AdErrorCode::InvalidRequest, "the ad has expired"};
  // This refusal leaves shown false, so the same ad can be tried again once the screen is free.
  if (ads->OnScreen() != MobileAds::Showing::None) {
    return AdError{AdErrorCode::AlreadyShown, "another full-screen ad is on screen"};
  }
  return std::nullopt;
}

// Shows the ad, or tells its owner why not.
void ShowCore(const std::shared_ptr<FullScreenCore>& core) {
  if (std::optional<AdError> refusal = ShowRefusal(*core)) {
    core->RaiseFailed(*refusal);
    return;
  }
  core->shown = true;
  core->link->ads->Overlay().ShowFullScreen(core);
  core->RaiseOpened();
}

// Asks for one ad and hands the caller an object of type Ad, or the error.
template <class Ad>
void LoadFullScreen(engine::Application& app, api::AdFormat format, std::string unit,
                    std::function<void(std::shared_ptr<Ad>, std::optional<AdError>)> callback) {
  MobileAds& ads = MobileAds::Of(app);
  std::shared_ptr<ClientLink> link = ads.Link();
  // Taken before the request goes out, so the wait counts towards the age: asked at 100 s and
  // answered at 103 s, the ad is 10 s old at 110 s.
  const double requestedAt = app.time().unscaledTime;
  ads.Loader().LoadAd(format, unit, [link, format, requestedAt, callback = std::move(callback)](AdOutcome outcome) {
    if (!callback) return;
    if (!outcome.creative) {
      callback(nullptr, outcome.error.value_or(AdError{AdErrorCode::Internal, "no answer"}));
      return;
    }
    auto core = std::make_shared<typename Ad::Core>();
    core->link = link;
    core->format = format;
    core->creative = std::move(*outcome.creative);
    core->requestedAt = requestedAt;
    // The core holds only a plain pointer to the object, so a callback that does not keep its
    // shared_ptr loses the ad on return.
    callback(std::make_shared<Ad>(core), std::nullopt);
  });
}

}  // namespace

// ---- InterstitialAd

void InterstitialAd::Load(engine::Application& app, std::string adUnitId, const AdRequest& /*request*/,
                          LoadCallback callback) {
  LoadFullScreen<InterstitialAd>(app, api::AdFormat::Interstitial, std::move(adUnitId), std::move(callback));
}

InterstitialAd::InterstitialAd(std::shared_ptr<Core> core) : core_(std::move(core)) { core_->interstitial = this; }

InterstitialAd::~InterstitialAd() {
  // A showing ad goes on to its end; its events find no one to tell.
  core_->interstitial = nullptr;
}

bool InterstitialAd::CanShowAd() const { return CanShow(*core_); }

void InterstitialAd::Show() { ShowCore(core_); }

void InterstitialAd::Destroy() { core_->destroyed = true; }

const std::string& InterstitialAd::CreativeId() const { return core_->creative.id; }

// ---- RewardedAd

void RewardedAd::Load(engine::Application& app, std::string adUnitId, const AdRequest& /*request*/,
                      LoadCallback callback) {
  LoadFullScreen<RewardedAd>(app, api::AdFormat::Rewarded, std::move(adUnitId), std::move(callback));
}

RewardedAd::RewardedAd(std::shared_ptr<Core> core) : core_(std::move(core)) { core_->rewarded = this; }

RewardedAd::~RewardedAd() {
  core_->rewarded = nullptr;
}

bool RewardedAd::CanShowAd() const { return CanShow(*core_); }

void RewardedAd::Show(std::function<void(Reward)> userRewardEarned) {
  core_->onReward = std::move(userRewardEarned);
  ShowCore(core_);
}

void RewardedAd::Destroy() { core_->destroyed = true; }

const std::string& RewardedAd::CreativeId() const { return core_->creative.id; }

}  // namespace services::client::ads
