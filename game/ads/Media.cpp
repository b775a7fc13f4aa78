#include "game/ads/Media.h"

#include "game/core/GameSession.h"
#include "game/core/IPlayerPrefs.h"

std::vector<std::shared_ptr<Ads>>& Media::adss() {
  // The ad core belongs to the running game.
  struct Adapters {
    std::vector<std::shared_ptr<Ads>> list;
  };
  return GameSession::Current().Get<Adapters>().list;
}

bool Media::NoAds() { return IPlayerPrefs::GetInt(NO_ADS, 0) == 1; }

void Media::SetNoads(bool value) { IPlayerPrefs::SetInt(NO_ADS, value ? 1 : 0); }

bool Media::AnyLoaded(Ads::Type type) {
  for (const auto& ad : adss()) {
    if (ad && ad->type == type && ad->IsLoaded()) return true;
  }
  return false;
}

void Media::Show(Ads::Type type, std::function<void()> complete, std::function<void()> fail) {
  for (const auto& ad : adss()) {
    if (ad && ad->type == type) {
      ad->Show(std::move(complete), std::move(fail));
      return;
    }
  }
}
