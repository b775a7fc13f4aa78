#include "game/hud/LoseUI.h"

#include "engine/assets/Reflect.h"
#include "engine/loop/Application.h"
#include "engine/object/SceneManager.h"
#include "game/ads/AdsCenter.h"
#include "game/ads/Analytics.h"
#include "game/core/Settings.h"
#include "game/frames/NotificationPopup.h"
#include "game/match/Game.h"

void LoseUI::Reflect(engine::Reflector& r) {
  MonoFrame::Reflect(r);
  r.Handler("OnClick", [this] { OnClick(); });
  r.Handler("Home", [this] { Home(); });
  r.Handler("OnRevive", [this] { OnRevive(); });
}

void LoseUI::OnClick() {
  if (Game* game = Game::Instance()) game->OnReset();
  OnCloseButtonClicked();
}

void LoseUI::Home() { engine::SceneManager::Of(app()).LoadScene(0); }

void LoseUI::OnRevive() {
  if (!Media::RewardedLoaded()) {
    NotificationPopup::Notify("Ads not load!");
    return;
  }
  engine::Ref<LoseUI> self(this);
  AdsCenter::ShowReward("revive", [self] {
    // The player may have left the screen (replay, home) while the video played.
    if (!self || self->IsPendingDestroy() || self->gameObject().IsPendingDestroy()) return;
    if (Game* game = Game::Instance()) game->OnRevive();
    self->OnCloseButtonClicked();
    Analytics::Revive(Settings::gameMode);
  });
}
