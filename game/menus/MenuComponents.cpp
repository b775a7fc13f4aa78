/*
 * Registers the menu windows, their switches and the shortcut component with the registry it is
 * given. The shop, lobby and daily-reward popups that the main menu opens by name are not among
 * them.
 */
#include "game/menus/MenuComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "game/menus/DifficultyPopup.h"
#include "game/menus/FinishPopup.h"
#include "game/menus/KeyboardShortcuts.h"
#include "game/menus/MenuPopup.h"
#include "game/menus/MusicButton.h"
#include "game/menus/PausePopup.h"
#include "game/menus/RateMePopup.h"
#include "game/menus/SettingPopup.h"
#include "game/menus/SettingUI.h"
#include "game/menus/SoundButton.h"
#include "game/menus/NoAdsButton.h"
#include "game/menus/VibrateButton.h"

// A new menu component needs its header included above and a line of its own here.
void RegisterMenuComponents(engine::ComponentRegistry& registry) {
  registry.Register<MenuPopup>();
  registry.Register<DifficultyPopup>();
  registry.Register<PausePopup>();
  registry.Register<FinishPopup>();
  registry.Register<SettingPopup>();
  registry.Register<SettingUI>();
  registry.Register<RateMePopup>();
  registry.Register<MusicButton>();
  registry.Register<SoundButton>();
  registry.Register<VibrateButton>();
  registry.Register<NoAdsButton>();
  registry.Register<KeyboardShortcuts>();
}
