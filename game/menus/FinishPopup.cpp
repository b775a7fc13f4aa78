/*
 * Fills in both players' results from the current mode's scores when first enabled, then offers a
 * replay or a return to the menu. The winner is derived here from the target score, not passed in.
 */
#include "game/menus/FinishPopup.h"

#include "engine/assets/Reflect.h"
#include "game/core/GameManager.h"
#include "game/core/GameResource.h"
#include "game/hud/FinalScore.h"
#include "game/match/Game.h"
#include "game/match/SubGame.h"

void FinishPopup::Reflect(engine::Reflector& r) {
  MonoFrame::Reflect(r);
  r.Field("p1", p1);
  r.Field("p2", p2);
  r.Field("p1Score", p1Score);
  r.Field("p2Score", p2Score);
  r.Handler("OnClick", [this] { OnClick(); });
  r.Handler("Home", [this] { Home(); });
}

void FinishPopup::OnEnable() {
  // Later enables keep the texts already written.
  if (shown_) return;
  shown_ = true;
  Game* game = Game::Instance();
  const SubGame* mode = game != nullptr ? game->SubGame() : nullptr;
  if (mode == nullptr) return;
  const GameResource* resource = GameResource::Instance();
  // Falls back to 7 when no resource is loaded. At 7–4, player 1 reads "YOU WIN" and player 2 "YOU
  // LOSE".
  int target = resource != nullptr ? resource->winScore : 7;
  if (p1) p1->text = mode->P1Score() >= target ? "YOU WIN" : "YOU LOSE";
  if (p2) p2->text = mode->P2Score() >= target ? "YOU WIN" : "YOU LOSE";
  // Each player reads their own goals first, as they would say the result aloud.
  if (p1Score) p1Score->text = FinalScore(mode->P1Score(), mode->P2Score());
  if (p2Score) p2Score->text = FinalScore(mode->P2Score(), mode->P1Score());
}

void FinishPopup::OnClick() {
  // A replay resets the running game without reloading the scene.
  if (Game* game = Game::Instance()) game->OnReset();
  OnCloseButtonClicked();
}

void FinishPopup::Home() {
  if (GameManager* manager = GameManager::Instance()) manager->Reload();
}
