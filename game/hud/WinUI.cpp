#include "game/hud/WinUI.h"

#include "game/frames/WorldPointOf.h"

#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <string>

#include "engine/assets/Reflect.h"
#include "engine/loop/Application.h"
#include "engine/object/SceneManager.h"
#include "engine/object/Transform.h"
#include "engine/tween/TweenSystem.h"
#include "game/core/IPlayerPrefs.h"
#include "game/core/Settings.h"
#include "game/feedback/SoundManager.h"
#include "game/hud/FinalScore.h"
#include "game/match/Game.h"
#include "game/match/SubGame.h"

int32_t WinUI::Review(int32_t p1Score, int32_t p2Score) { return std::clamp(p1Score - p2Score, 1, 3); }

void WinUI::Reflect(engine::Reflector& r) {
  MonoFrame::Reflect(r);
  r.Field("stars", stars);
  r.Field("delay", delay);
  r.Field("coinsText", coinsText);
  r.Field("coins", coins);
  r.Field("scoreText", scoreText);
  r.Handler("OnClick", [this] { OnClick(); });
  r.Handler("Home", [this] { Home(); });
}

void WinUI::OnEnable() {
  if (!paid_) {
    paid_ = true;
    Game* game = Game::Instance();
    const SubGame* mode = game != nullptr ? game->SubGame() : nullptr;
    rating_ = mode != nullptr ? Review(mode->P1Score(), mode->P2Score()) : 1;
    Settings::AddCoin(rating_);
    IPlayerPrefs::Save();  // coins won are kept even if the app dies on this screen
    if (coinsText) coinsText->text = "+" + std::to_string(rating_);
    // Paid now, counted as each star's coin flies in.
    if (coins) coins->HoldBack(rating_);
    if (scoreText && mode != nullptr) scoreText->text = FinalScore(mode->P1Score(), mode->P2Score());
    if (SoundManager* sounds = SoundManager::Instance()) sounds->PlayWinSound();
  }
  // A popup over the screen (the rating request) stops the reveal with the object; the stars
  // still to come follow once the screen is back.
  if (starsShown_ < rating_) StartRoutine(RevealStars());
}

engine::Vector3 WinUI::StarPoint(const engine::Image& star) const { return WorldPointOf(app(), star.gameObject()); }

engine::Routine WinUI::RevealStars() {
  co_await engine::Wait::Seconds(2.0 * delay);
  for (int32_t i = starsShown_; i < rating_; ++i) {
    co_await engine::Wait::Seconds(delay);
    starsShown_ = i + 1;
    if (static_cast<std::size_t>(i) >= stars.size() || !stars[static_cast<std::size_t>(i)]) continue;
    engine::Image& star = *stars[static_cast<std::size_t>(i)];
    star.gameObject().SetActive(true);
    engine::TweenSystem::Of(app()).LocalScale(star.transform(), engine::Vector3::One(), 0.2f).SetEase(engine::Ease::InBack);
    if (coins) coins->Earn(1, StarPoint(star));
    if (SoundManager* sounds = SoundManager::Instance()) {
      sounds->PlayStar(i);
      // The coins were paid when the screen opened; the purse rings as the last star lands.
      if (i + 1 == rating_) sounds->PlayCoinSound();
    }
  }
}

void WinUI::OnClick() {
  if (Game* game = Game::Instance()) game->OnReset();
  OnCloseButtonClicked();
}

void WinUI::Home() { engine::SceneManager::Of(app()).LoadScene(0); }
