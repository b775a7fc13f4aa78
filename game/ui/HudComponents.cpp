/*
 * Adds ten component types to the registry passed in and keeps no state of its own.
 * RegisterGameUiComponents calls it along with the shop and skin groups, so a caller of that
 * function need not call this one too.
 */
#include "engine/assets/ComponentRegistry.h"
#include "game/ui/GamePlayUI.h"
#include "game/ui/LevelUI.h"
#include "game/ui/LoseUI.h"
#include "game/ui/NotificationPopup.h"
#include "game/ui/RewardButton.h"
#include "game/ui/ShowProcess.h"
#include "game/ui/Tooltip.h"
#include "game/ui/UiComponents.h"
#include "game/ui/WinUI.h"
#include "game/ui/YesNoPopup.h"

// the in-match HUD, the result screens and the notices
void RegisterHudComponents(engine::ComponentRegistry& registry) {
  registry.Register<GamePlayUI>();
  registry.Register<LevelUI>();
  registry.Register<WinUI>();
  registry.Register<LoseUI>();
  registry.Register<RewardButton>();
  registry.Register<ShowProcess>();
  registry.Register<Tooltip>();
  registry.Register<NotificationPopup>();
  registry.Register<YesNoPopup>();
}
