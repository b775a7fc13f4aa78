/*
 * Ties the switch to the stored no-ads setting and hides its row outside developer mode.
 */
#include "game/menus/NoAdsButton.h"

#include "engine/assets/Reflect.h"
#include "engine/object/GameObject.h"
#include "game/ads/Media.h"
#include "game/core/DeveloperMode.h"
#include "game/core/IPlayerPrefs.h"

void NoAdsButton::Reflect(engine::Reflector& r) {
  Toggle::Reflect(r);
  r.Field("row", row);
}

void NoAdsButton::Awake() {
  if (row && !DeveloperMode::Enabled()) row->SetActive(false);
}

bool NoAdsButton::IsOn() const { return Media::NoAds(); }

// Saved straight away. Switching off only stores the setting; no banner is brought back here.
void NoAdsButton::SetIsOn(bool value) {
  Media::SetNoads(value);
  IPlayerPrefs::Save();
  // A banner already on screen leaves at once.
  if (value) Media::HideAll();
}
