/*
 * Keeps the running game's ad adapters and decides which of them may act. Initialize configures
 * the network client and fills the list; showing, requesting, hiding and destroying then walk it.
 * Identifiers come from the AdsResource asset and are narrowed to the platform by Pick. The
 * platform and the list live in GameSession, the no-ads switch in the player preferences.
 */
#include "game/ads/Media.h"

#include <nlohmann/json.hpp>

#include "engine/assets/Resources.h"
#include "engine/log/Log.h"
#include "engine/loop/Application.h"
#include "game/ads/AdsResource.h"
#include "game/ads/BannerAdmob.h"
#include "game/ads/InterstitialAdmob.h"
#include "game/ads/RewardedAdmob.h"
#include "game/core/GameSession.h"
#include "game/core/IPlayerPrefs.h"
#include "services/client/ads/MobileAds.h"

namespace {

// The build sets the starting platform, and SetRunningPlatform may replace it for one game. An
// Apple build without AIRHOCKEY_IPHONE counts as Desktop.
struct PlatformBox {
#if defined(__ANDROID__)
  Media::Platform platform = Media::Platform::Android;
#elif defined(__APPLE__) && defined(AIRHOCKEY_IPHONE)
  Media::Platform platform = Media::Platform::IPhone;
#else
  Media::Platform platform = Media::Platform::Desktop;
#endif
};

const IDResource& Ids() {
  // Static because a reference to it is returned. While the asset cannot be read, the identifiers
  // all come back as empty strings.
  static const IDResource none;
  const AdsResource* resource = AdsResource::Instance();
  return resource != nullptr ? resource->iDResource : none;
}

std::string Pick(const std::string& android, const std::string& ios) {
  switch (Media::RunningPlatform()) {
    case Media::Platform::Android:
    case Media::Platform::Desktop: return android;
    case Media::Platform::IPhone: return ios;
  }
  // Reached only if the platform holds a value outside the enum.
  return {};
}

// The network client's test devices: a deployment setting, so a developer's phone never
// counts real impressions.
std::vector<std::string> TestDevices(engine::Application& app) {
  std::shared_ptr<const nlohmann::json> settings = engine::Resources::Of(app).LoadJson("settings");
  if (!settings || !settings->is_object()) return {};
  auto ads = settings->find("ads");
  if (ads == settings->end() || !ads->is_object()) return {};
  // The default covers a missing key only; a value of another type makes the JSON library throw,
  // so testDeviceId has to be a string.
  std::string device = ads->value("testDeviceId", std::string());
  if (device.empty()) return {};
  return {device};
}

}  // namespace

Media::Platform Media::RunningPlatform() { return GameSession::Current().Get<PlatformBox>().platform; }

void Media::SetRunningPlatform(Platform platform) { GameSession::Current().Get<PlatformBox>().platform = platform; }

// Returns the list itself, so what a caller adds or removes changes what Show can find.
std::vector<std::shared_ptr<Ads>>& Media::adss() {
  // The ad core belongs to the running game.
  struct Adapters {
    std::vector<std::shared_ptr<Ads>> list;
  };
  return GameSession::Current().Get<Adapters>().list;
}

// Only a stored 1 switches ads off; with nothing stored the default 0 leaves them on.
bool Media::NoAds() { return IPlayerPrefs::GetInt(NO_ADS, 0) == 1; }

void Media::SetNoads(bool value) { IPlayerPrefs::SetInt(NO_ADS, value ? 1 : 0); }

std::string Media::AndroidAppId() { return Ids().AndroidAppId; }
std::string Media::IOSAppId() { return Ids().IOSAppId; }
std::string Media::BannerAndroidAdUnitId() { return Ids().BannerAndroidAdUnitId; }
std::string Media::BannerIOSAdUnitId() { return Ids().BannerIOSAdUnitId; }
std::string Media::InterstitialAndroidAdUnitId() { return Ids().InterstitialAndroidAdUnitId; }
std::string Media::InterstitialIOSAdUnitId() { return Ids().InterstitialIOSAdUnitId; }
std::string Media::RewardedAndroidAdUnitId() { return Ids().RewardedAndroidAdUnitId; }
std::string Media::RewardedIOSAdUnitId() { return Ids().RewardedIOSAdUnitId; }
std::string Media::NativeAndroidAdUnitId() { return Ids().NativeAndroidAdUnitId; }
std::string Media::NativeIOSAdUnitId() { return Ids().NativeIOSAdUnitId; }
std::string Media::AppId() { return Pick(AndroidAppId(), IOSAppId()); }
std::string Media::BannerAdUnitId() { return Pick(BannerAndroidAdUnitId(), BannerIOSAdUnitId()); }
std::string Media::InterstitialAdUnitId() { return Pick(InterstitialAndroidAdUnitId(), InterstitialIOSAdUnitId()); }
std::string Media::RewardedAdUnitId() { return Pick(RewardedAndroidAdUnitId(), RewardedIOSAdUnitId()); }
std::string Media::NativeAdUnitId() { return Pick(NativeAndroidAdUnitId(), NativeIOSAdUnitId()); }

bool Media::AnyLoaded(Ads::Type type) {
  for (const auto& ad : adss()) {
    if (ad && ad->type == type && ad->IsLoaded()) return true;
  }
  return false;
}

void Media::Initialize() {
  engine::Application* app = engine::Application::Current();
  // Leaving here adds no adapters, so a later Show finds nothing loaded and does nothing.
  if (app == nullptr) {
    engine::Log::Warning("Ads: no running game to set the ad network up for");
    return;
  }
  auto& network = services::client::ads::MobileAds::Of(*app);
  // Event delivery and test devices are set before the client starts and before any adapter
  // exists, so the first loads already follow them.
  network.SetRaiseAdEventsOnMainThread(true);
  network.SetRequestConfiguration(services::client::ads::RequestConfiguration{TestDevices(*app)});
  network.Initialize();
  network.SetiOSAppPauseOnBackground(true);
  // The identifiers are resolved at this moment; a later SetRunningPlatform does not change
  // adapters already made. Nothing clears the list first, so a second call in the same game takes
  // it from three adapters to six.
  adss().push_back(Admob::Create<BannerAdmob>(BannerAdUnitId(), Ads::Type::Banner));
  adss().push_back(Admob::Create<InterstitialAdmob>(InterstitialAdUnitId(), Ads::Type::Interstitial));
  adss().push_back(Admob::Create<RewardedAdmob>(RewardedAdUnitId(), Ads::Type::Rewarded));
}

void Media::Show(Ads::Type type, std::function<void()> complete, std::function<void()> fail) {
  if (NoAds() && type != Ads::Type::Rewarded) return;
  // Turned away before the search, so even a native adapter added through adss() would not be
  // shown.
  if (type == Ads::Type::Native) return;
  try {
    for (const auto& ad : adss()) {
      if (ad && ad->type == type && ad->IsLoaded()) {
        // The callbacks are moved at most once, because the return follows at once.
        ad->Show(std::move(complete), std::move(fail));
        return;
      }
    }
  } catch (...) {
    // A failing ad must never stop the game.
  }
}

void Media::RequestAll() {
  for (const auto& ad : adss()) {
    // BannerAdmob reports itself loaded at all times, so it is passed over here.
    if (ad && !ad->IsLoaded()) ad->Request();
  }
}

// The adapters stay in the list afterwards; only their ads are destroyed.
void Media::DestroyAll() {
  for (const auto& ad : adss()) {
    if (ad) ad->Destroy();
  }
}

void Media::HideAll() {
  for (const auto& ad : adss()) {
    if (ad) ad->Hide();
  }
}
