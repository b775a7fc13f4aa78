/*
 * Holds the ad network client's settings and its two working parts, the loader and the overlay,
 * each built on first use. Ad objects reach the client through a shared ClientLink whose pointer
 * the destructor clears, so they may outlive it. RaiseAdEvent is the gate for their events: it
 * drops them once the client is gone, and otherwise runs them at once or through the main queue,
 * as set. OnUpdate ticks the overlay once there is one.
 */
#include "services/client/ads/MobileAds.h"

#include <utility>

#include "engine/loop/Application.h"
#include "services/client/OnlineServices.h"
#include "services/client/ads/AdCores.h"
#include "services/client/ads/AdLoader.h"
#include "services/client/ads/AdOverlay.h"

namespace services::client::ads {

struct MobileAds::State {
  std::shared_ptr<ClientLink> link = std::make_shared<ClientLink>();
  // Without a value until SetNetworkAddress is called; after that the stored string wins over the
  // game's services setting.
  std::optional<std::string> networkAddress;
  bool initialized = false;
  bool eventsOnMainThread = false;
  bool pauseOnBackground = false;
  RequestConfiguration configuration;
  std::unique_ptr<AdOverlay> overlay;
  std::unique_ptr<AdLoader> loader;
};

void RaiseAdEvent(const std::shared_ptr<ClientLink>& link, std::function<void()> event) {
  MobileAds* ads = link ? link->ads : nullptr;
  if (ads == nullptr) return;
  if (!ads->RaisesAdEventsOnMainThread()) {
    // Runs on the calling thread, before RaiseAdEvent returns.
    event();
    return;
  }
  ads->App().MainQueue()->Post([link, event = std::move(event)] {
    // Checked again because the client may be destroyed between the post and the moment the queue
    // runs it.
    if (link->ads != nullptr) event();
  });
}

MobileAds& MobileAds::Of(engine::Application& app) {
  MobileAds* ads = app.GetSystem<MobileAds>();
  if (ads == nullptr) ads = &app.AddSystem(std::make_unique<MobileAds>(app));
  return *ads;
}

MobileAds::MobileAds(engine::Application& app) : app_(app), state_(std::make_unique<State>()) {
  state_->link->ads = this;
}

MobileAds::~MobileAds() {
  // Cleared before the parts are torn down, so an event raised during teardown is dropped at
  // RaiseAdEvent's first check.
  state_->link->ads = nullptr;
  // Workers first, so no answer lands in a half-gone client.
  state_->loader.reset();
  state_->overlay.reset();
}

void MobileAds::SetNetworkAddress(std::string setting) { state_->networkAddress = std::move(setting); }

const std::string& MobileAds::NetworkAddress() const {
  if (state_->networkAddress) return *state_->networkAddress;
  return OnlineServices::Of(app_).ServicesAddress();
}

void MobileAds::Initialize(std::function<void()> onComplete) {
  state_->initialized = true;
  if (!onComplete) return;
  std::weak_ptr<ClientLink> link = state_->link;
  // Posted although there is nothing to wait for: onComplete comes later from the queue, while
  // IsInitialized is already true when Initialize returns.
  app_.MainQueue()->Post([link, onComplete = std::move(onComplete)] {
    if (auto alive = link.lock(); alive && alive->ads != nullptr) onComplete();
  });
}

bool MobileAds::IsInitialized() const { return state_->initialized; }
void MobileAds::SetRaiseAdEventsOnMainThread(bool onMainThread) { state_->eventsOnMainThread = onMainThread; }
bool MobileAds::RaisesAdEventsOnMainThread() const { return state_->eventsOnMainThread; }
void MobileAds::SetRequestConfiguration(RequestConfiguration configuration) {
  state_->configuration = std::move(configuration);
}
const RequestConfiguration& MobileAds::GetRequestConfiguration() const { return state_->configuration; }
void MobileAds::SetiOSAppPauseOnBackground(bool pause) { state_->pauseOnBackground = pause; }

MobileAds::Showing MobileAds::OnScreen() const {
  // Asking does not build the overlay; before the first Overlay() call there is nothing that could
  // be showing.
  return state_->overlay ? state_->overlay->OnScreen() : Showing::None;
}

std::optional<engine::Vector2> MobileAds::CloseButtonPoint() const {
  return state_->overlay ? state_->overlay->CloseButtonPoint() : std::nullopt;
}

double MobileAds::SecondsLeft() const { return state_->overlay ? state_->overlay->SecondsLeft() : 0.0; }

float MobileAds::TopBannerPixels() const {
  return state_->overlay ? state_->overlay->BannerPixels(AdPosition::Top) : 0.0f;
}

float MobileAds::BottomBannerPixels() const {
  return state_->overlay ? state_->overlay->BannerPixels(AdPosition::Bottom) : 0.0f;
}

AdLoader& MobileAds::Loader() {
  if (!state_->loader) state_->loader = std::make_unique<AdLoader>(*this);
  return *state_->loader;
}

AdOverlay& MobileAds::Overlay() {
  if (!state_->overlay) state_->overlay = std::make_unique<AdOverlay>(*this);
  return *state_->overlay;
}

const std::shared_ptr<ClientLink>& MobileAds::Link() const { return state_->link; }

void MobileAds::OnUpdate(engine::Application& app) {
  if (state_->overlay) state_->overlay->Tick(app);
}

}  // namespace services::client::ads
