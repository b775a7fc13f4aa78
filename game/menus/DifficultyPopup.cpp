/*
 * Turns a difficulty button into a stored setting and a started match, closing both windows on the
 * way.
 */
#include "game/menus/DifficultyPopup.h"

#include "engine/assets/Reflect.h"
#include "game/core/GameManager.h"
#include "game/menus/MenuPopup.h"

void DifficultyPopup::Reflect(engine::Reflector& r) {
  MonoFrame::Reflect(r);
  r.Field("menuPopup", menuPopup);
  r.Handler("Easy", [this] { Easy(); });
  r.Handler("Medium", [this] { Medium(); });
  r.Handler("Hard", [this] { Hard(); });
  r.Handler("Insane", [this] { Insane(); });
  r.Handler("StartGame", [this] { StartGame(); });
}

void DifficultyPopup::Init(MenuPopup& menu) { menuPopup = menu; }

void DifficultyPopup::Choose(Settings::Difficulty difficulty) {
  // Stored first, because StartGame takes no difficulty and starts the match at once.
  Settings::SetDifficulty(difficulty);
  StartGame();
}

void DifficultyPopup::StartGame() {
  OnCloseButtonClicked();
  // Empty unless Init or the template supplied a menu.
  if (menuPopup) menuPopup->OnCloseButtonClicked();
  if (GameManager* manager = GameManager::Instance()) manager->StartGame();
}
