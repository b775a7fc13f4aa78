/*
 * Offers the video bonus and, once the video callback runs, pays it, saves it and hides the
 * button. The payment itself goes through Settings and needs no screen; the coin counter and the
 * button are touched only if they still exist.
 */
#include "game/hud/RewardButton.h"

#include "engine/object/Transform.h"
#include "engine/render/Camera.h"
#include "game/frames/MonoFrame.h"
#include "engine/ui/RectTransform.h"
#include "game/frames/WorldPointOf.h"
#include "game/hud/CoinUI.h"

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

// Without a GameResource the bonus is 0, so the label reads "+0" and the callback adds 0 coins.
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

// Walks up from the button itself to the nearest object with a MonoFrame and searches below that
// one only. A frame without a counter gives null, even if a frame further up has one.
CoinUI* RewardButton::Purse() const {
  // The counter of the screen the button is on.
  for (const engine::Transform* t = &transform(); t != nullptr; t = t->Parent()) {
    if (t->gameObject().GetComponent<MonoFrame>() != nullptr) return t->gameObject().GetComponentInChildren<CoinUI>();
  }
  return nullptr;
}

engine::Vector3 RewardButton::WorldPoint() const { return WorldPointOf(app(), gameObject()); }

void RewardButton::Get() {
  if (!Media::RewardedLoaded()) {
    NotificationPopup::Notify("Ads not load!");
    return;
  }
  engine::Ref<RewardButton> self(this);
  AdsCenter::ShowReward("ads_bonus", [self] {
    // A watched video pays even when its screen closed meanwhile.
    CoinUI* purse = self ? self->Purse() : nullptr;
    // The counter holds back the same amount that Earn later hands it, together with the button's
    // position.
    if (purse != nullptr) purse->HoldBack(VideoBonus());
    Settings::AddCoin(VideoBonus());
    IPlayerPrefs::Save();  // a watched video is never paid for nothing
    if (SoundManager* sounds = SoundManager::Instance()) sounds->PlayCoinSound();
    if (purse != nullptr) purse->Earn(VideoBonus(), self->WorldPoint());  // only found through `self`
    if (self) self->gameObject().SetActive(false);
    Analytics::Bonus(Settings::gameMode);
  });
}
