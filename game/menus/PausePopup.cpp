/*
 * Stops the application's clock on enable and restarts it on every way out: disabling,
 * destruction, restart or leaving for the menu.
 */
#include "game/menus/PausePopup.h"

#include "engine/assets/Reflect.h"
#include "engine/loop/Application.h"
#include "engine/object/SceneManager.h"
#include "game/core/GameManager.h"
#include "game/core/Settings.h"
#include "game/match/Game.h"

void PausePopup::Reflect(engine::Reflector& r) {
  MonoFrame::Reflect(r);
  r.Field("player2Keys", player2Keys);
  r.Handler("Reload", [this] { Reload(); });
  r.Handler("Home", [this] { Home(); });
}

void PausePopup::OnEnable() {
  app().SetTimeScale(0.0f);
  if (player2Keys) player2Keys->SetActive(Settings::gameMode == Settings::GameMode::TwoPlayer);
}

void PausePopup::OnDisable() { app().SetTimeScale(1.0f); }

void PausePopup::OnDestroy() { app().SetTimeScale(1.0f); }

void PausePopup::Reload() {
  if (Game* game = Game::Instance()) game->OnReset();
  app().SetTimeScale(1.0f);
  OnCloseButtonClicked();
}

void PausePopup::Home() {
  // The time scale belongs to the application, not to this popup, so it is restored before the
  // scene is loaded again.
  app().SetTimeScale(1.0f);
  if (GameManager* manager = GameManager::Instance()) {
    manager->Reload();
  } else {
    // Without a manager, scene 0 is loaded directly.
    engine::SceneManager::Of(app()).LoadScene(0);
  }
}
