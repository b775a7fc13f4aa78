/*
 * Gives the game a handle on one banner whose state lives in a core shared with the overlay. Show,
 * Hide and Destroy only set flags under the core's mutex; the overlay reads them on its next Tick
 * and draws or removes the strip.
 */
#include "services/client/ads/BannerView.h"

#include <utility>

#include "services/client/ads/AdCores.h"
#include "services/client/ads/AdLoader.h"
#include "services/client/ads/AdOverlay.h"
#include "services/client/ads/MobileAds.h"

namespace services::client::ads {

BannerView::BannerView(engine::Application& app, std::string adUnitId, AdSize size, AdPosition position)
    : core_(std::make_shared<Core>()) {
  MobileAds& ads = MobileAds::Of(app);
  core_->link = ads.Link();
  core_->unit = std::move(adUnitId);
  core_->size = size;
  core_->position = position;
  core_->view = this;
  ads.Overlay().AddBanner(core_);
}

BannerView::~BannerView() {
  // The core can outlive the view, so it is told here that there is no view left to call.
  std::lock_guard lock(core_->mutex);
  core_->view = nullptr;
  core_->destroyed = true;
}

void BannerView::LoadAd(const AdRequest& /*request*/) {
  MobileAds* ads = core_->link->ads;
  int generation = 0;
  {
    std::lock_guard lock(core_->mutex);
    if (core_->destroyed) return;
    // Each call outdates the ones before: after two in a row only the answer carrying 2 passes the
    // check below, whichever arrives first.
    generation = ++core_->generation;
  }
  if (ads == nullptr) return;
  // Held weakly, so a request under way does not keep a dropped banner's core alive.
  std::weak_ptr<Core> weak = core_;
  ads->Loader().LoadAd(api::AdFormat::Banner, core_->unit, [weak, generation](AdOutcome outcome) {
    std::shared_ptr<Core> core = weak.lock();
    if (!core) return;
    // Held while the handler runs, so the view cannot go in the middle of it.
    std::lock_guard lock(core->mutex);
    if (core->view == nullptr || core->destroyed || generation != core->generation) return;
    BannerView& view = *core->view;
    if (outcome.creative) {
      // Replaced only on success; a failed reload leaves the earlier creative in place.
      core->creative = std::move(outcome.creative);
      if (view.OnBannerAdLoaded) view.OnBannerAdLoaded();
    } else if (view.OnBannerAdLoadFailed) {
      view.OnBannerAdLoadFailed(outcome.error.value_or(AdError{AdErrorCode::Internal, "no answer"}));
    }
  });
}

void BannerView::Show() {
  std::lock_guard lock(core_->mutex);
  if (!core_->destroyed) core_->wantsShown = true;
}

void BannerView::Hide() {
  std::lock_guard lock(core_->mutex);
  core_->wantsShown = false;
}

void BannerView::Destroy() {
  std::lock_guard lock(core_->mutex);
  core_->destroyed = true;
  core_->wantsShown = false;
}

bool BannerView::IsShowing() const { return core_->Showing(); }

bool BannerView::IsDestroyed() const {
  std::lock_guard lock(core_->mutex);
  return core_->destroyed;
}

const std::string& BannerView::AdUnitId() const { return core_->unit; }

std::string BannerView::CreativeId() const {
  std::lock_guard lock(core_->mutex);
  return core_->creative ? core_->creative->id : std::string();
}

}  // namespace services::client::ads
