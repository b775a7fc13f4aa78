/*
 * Fills in the final score and plays the lose sound on first being enabled, then waits for one of
 * three buttons. Replay resets the match and closes the screen, home loads scene 0, and revive
 * does its work in the callback of a rewarded video.
 */
#include "game/hud/LoseUI.h"

#include "engine/assets/Reflect.h"
#include "engine/loop/Application.h"
#include "engine/object/SceneManager.h"
#include "game/ads/AdsCenter.h"
#include "game/ads/Analytics.h"
#include "game/core/Settings.h"
#include "game/feedback/SoundManager.h"
#include "game/frames/NotificationPopup.h"
#include "game/hud/FinalScore.h"
#include "game/match/Game.h"
#include "game/match/SubGame.h"

void LoseUI::Reflect(engine::Reflector& r) {
  MonoFrame::Reflect(r);
  r.Field("scoreText", scoreText);
  r.Handler("OnClick", [this] { OnClick(); });
  r.Handler("Home", [this] { Home(); });
  r.Handler("OnRevive", [this] { OnRevive(); });
}

void LoseUI::OnEnable() {
  // Once per loss: a popup above (a notice, the rating request) hides and shows it again.
  if (shown_) return;
  // Nothing here sets this back to false, so one instance reads the score and plays the sound a
  // single time.
  shown_ = true;
  Game* game = Game::Instance();
  const SubGame* mode = game != nullptr ? game->SubGame() : nullptr;
  if (scoreText && mode != nullptr) scoreText->text = FinalScore(mode->P1Score(), mode->P2Score());
  if (SoundManager* sounds = SoundManager::Instance()) sounds->PlayLoseSound();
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
  // The callback may outlive this screen, so it holds a Ref it can test instead of a bare this.
  engine::Ref<LoseUI> self(this);
  AdsCenter::ShowReward("revive", [self] {
    // The player may have left the screen (replay, home) while the video played.
    if (!self || self->IsPendingDestroy() || self->gameObject().IsPendingDestroy()) return;
    // Reached only while the screen still stands, so a match already replayed or left is not
    // revived.
    if (Game* game = Game::Instance()) game->OnRevive();
    self->OnCloseButtonClicked();
    Analytics::Revive(Settings::gameMode);
  });
}
