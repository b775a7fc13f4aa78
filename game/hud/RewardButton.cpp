#include "game/hud/RewardButton.h"

#include <string>

#include "engine/assets/Reflect.h"
#include "game/ads/AdsCenter.h"
#include "game/ads/Analytics.h"
#include "game/core/GameResource.h"
#include "game/core/IPlayerPrefs.h"
#include "game/core/Settings.h"
#include "game/feedback/SoundManager.h"
#include "game/frames/NotificationPopup.h"

namespace {

int32_t VideoBonus() {
  const GameResource* resource = GameResource::Instance();
  return resource != nullptr ? resource->videoBonus : 0;
}

}  // namespace

void RewardButton::Reflect(engine::Reflector& r) {
  r.Field("text", text);
  r.Handler("Get", [this] { Get(); });
}

void RewardButton::OnEnable() {
  if (text) text->text = "+" + std::to_string(VideoBonus());
}

void RewardButton::Get() {
  if (!Media::RewardedLoaded()) {
    NotificationPopup::Notify("Ads not load!");
    return;
  }
  engine::Ref<RewardButton> self(this);
  AdsCenter::ShowReward("ads_bonus", [self] {
    // A watched video pays even when its screen closed meanwhile.
    Settings::AddCoin(VideoBonus());
    IPlayerPrefs::Save();  // a watched video is never paid for nothing
    if (SoundManager* sounds = SoundManager::Instance()) sounds->PlayCoinSound();
    if (self) self->gameObject().SetActive(false);
    Analytics::Bonus(Settings::gameMode);
  });
}
