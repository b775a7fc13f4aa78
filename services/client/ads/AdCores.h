#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "services/api/AdRecords.h"
#include "services/client/ads/AdTypes.h"
#include "services/client/ads/BannerView.h"
#include "services/client/ads/Consent.h"
#include "services/client/ads/FullScreenAds.h"

namespace engine {
class Application;
}

// What the ad objects handed to the game share with the client behind them. The objects may
// outlive the client (a test keeps an ad after its application is gone), so each holds the
// link, not the client.
namespace services::client::ads {

class MobileAds;

struct ClientLink {
  MobileAds* ads = nullptr;  // null once the client is gone; main thread only
};

// Raises `event` on the main thread's next drain when the game asked for that, else at once.
// Only for code already on the main thread (the overlay, Show).
void RaiseAdEvent(const std::shared_ptr<ClientLink>& link, std::function<void()> event);

// Loaded ads last this long (unscaled seconds since the load was asked for).
inline constexpr double kAdLifetimeSeconds = 3600.0;

struct BannerView::Core {
  std::shared_ptr<ClientLink> link;
  std::string unit;
  AdSize size;
  AdPosition position = AdPosition::Top;

  // A load's answer may land on a worker, so everything below is read and written under the
  // lock. Recursive: a load callback may call Show or Hide on its view.
  mutable std::recursive_mutex mutex;
  BannerView* view = nullptr;  // null once the view is gone: late answers are dropped
  std::optional<api::AdCreative> creative;
  bool wantsShown = false;  // Show asked for it; it appears once loaded
  bool destroyed = false;
  // Each LoadAd counts one up; only the latest answer is kept.
  int generation = 0;

  bool Showing() const {
    std::lock_guard lock(mutex);
    return !destroyed && wantsShown && creative.has_value();
  }
};

// An interstitial or a rewarded video, loaded and ready to show.
struct FullScreenCore : std::enable_shared_from_this<FullScreenCore> {
  std::shared_ptr<ClientLink> link;
  api::AdFormat format = api::AdFormat::Interstitial;
  api::AdCreative creative;
  double requestedAt = 0.0;  // unscaled seconds
  bool shown = false;
  bool destroyed = false;
  InterstitialAd* interstitial = nullptr;
  RewardedAd* rewarded = nullptr;
  std::function<void(Reward)> onReward;

  // Runs `f` on the ad object while the game still holds it.
  template <class F>
  void WithOwner(F&& f) {
    if (interstitial != nullptr) f(*interstitial);
    if (rewarded != nullptr) f(*rewarded);
  }
  // Each keeps the core alive until its event has run.
  void RaiseOpened();
  void RaiseClosed();
  void RaiseFailed(AdError error);
  void RaiseReward(Reward reward);
};

struct InterstitialAd::Core : FullScreenCore {};
struct RewardedAd::Core : FullScreenCore {};

struct ConsentForm::Core {
  std::shared_ptr<ClientLink> link;
  api::ConsentFormRecord record;
  std::function<void(std::optional<FormError>)> onDismissed;
};

// The player's answer, kept in the profile.
void RecordConsent(engine::Application& app, bool given);

}  // namespace services::client::ads
