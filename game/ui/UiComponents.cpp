/*
 * Gathers the component types of the game's screens into one registry: the frames, popups and
 * setting buttons are registered directly, and the HUD, shop and skin groups through their own
 * functions. One call covers all of them, and it belongs before any template that names these
 * components is built.
 */
#include "game/ui/UiComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "game/ui/DifficultyPopup.h"
#include "game/ui/FinishPopup.h"
#include "game/ui/KeyboardShortcuts.h"
#include "game/ui/MenuPopup.h"
#include "game/ui/MonoFrame.h"
#include "game/ui/MusicButton.h"
#include "game/ui/PausePopup.h"
#include "game/ui/RateMePopup.h"
#include "game/ui/SettingPopup.h"
#include "game/ui/SettingUI.h"
#include "game/ui/SoundButton.h"
#include "game/ui/SoundController.h"
#include "game/ui/StackUI.h"
#include "game/ui/VibrateButton.h"

void RegisterGameUiComponents(engine::ComponentRegistry& registry) {
  registry.Register<MonoFrame>();
  registry.Register<StackUI>();
  registry.Register<SoundController>();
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
  registry.Register<KeyboardShortcuts>();
  // The groups write to the same registry, so a type belongs either in the list above or in one
  // group.
  RegisterHudComponents(registry);
  RegisterShopComponents(registry);
  RegisterSkinComponents(registry);
}
