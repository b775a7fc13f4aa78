/*
 * Maps the main menu's buttons to a game mode or another window. Two-player and challenge set the
 * mode, close the menu and start at once; one-player goes through the difficulty popup, which does
 * the closing and starting. The remaining buttons open a window by name and leave the mode alone.
 */
#include "game/menus/MenuPopup.h"

#include "engine/assets/Reflect.h"
#include "game/core/GameManager.h"
#include "game/core/Settings.h"
#include "game/frames/StackUI.h"
#include "game/menus/DifficultyPopup.h"

void MenuPopup::Reflect(engine::Reflector& r) {
  MonoFrame::Reflect(r);
  r.Handler("OnePlayer", [this] { OnePlayer(); });
  r.Handler("TwoPlayer", [this] { TwoPlayer(); });
  r.Handler("Challenge", [this] { Challenge(); });
  r.Handler("Online", [this] { Online(); });
  r.Handler("BallShop", [this] { BallShop(); });
  r.Handler("JoystickShop", [this] { JoystickShop(); });
  r.Handler("OpenSetting", [this] { OpenSetting(); });
  r.Handler("OpenDaily", [this] { OpenDaily(); });
}

void MenuPopup::OnePlayer() {
  // Set before the popup opens, since the popup stores only the difficulty.
  Settings::SetGameMode(Settings::GameMode::OnePlayer);
  // Over the menu, which stays visible beneath it.
  if (auto* popup = StackUI::Instance()->Show<DifficultyPopup>({}, false, false)) popup->Init(*this);
}

namespace {
// Callers must set the game mode first: StartGame is given none. Without a manager the menu still
// closes, but no match starts.
void CloseAndStart(MenuPopup& menu) {
  menu.OnCloseButtonClicked();
  if (GameManager* manager = GameManager::Instance()) manager->StartGame();
}
}  // namespace

void MenuPopup::TwoPlayer() {
  Settings::SetGameMode(Settings::GameMode::TwoPlayer);
  CloseAndStart(*this);
}

void MenuPopup::Challenge() {
  Settings::SetGameMode(Settings::GameMode::Challenge);
  CloseAndStart(*this);
}

// By name: the lobby screens live in a room below the menus.
void MenuPopup::Online() { StackUI::Instance()->Show("LobbiesPopup", {}, false, false); }

void MenuPopup::BallShop() { StackUI::Instance()->Show("BallPopup", {}, false, false); }

void MenuPopup::JoystickShop() { StackUI::Instance()->Show("JoystickPopup", {}, false, false); }

void MenuPopup::OpenSetting() { StackUI::Instance()->Show("SettingPopup", {}, false, false); }

void MenuPopup::OpenDaily() { StackUI::Instance()->Show("DailyRewardPopup", {}, false, false); }
