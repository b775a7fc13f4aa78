/*
 * Hands the registry the popup stack, the windows, the list and tab parts and the banner inset,
 * with one call for each type. A new component of the kit needs its own line here before a
 * template can name it.
 */
#include "game/frames/FrameComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "game/frames/Item.h"
#include "game/frames/MonoFrame.h"
#include "game/frames/NotificationPopup.h"
#include "game/frames/ShowProcess.h"
#include "game/frames/BannerSafeArea.h"
#include "game/frames/StackUI.h"
#include "game/frames/Tab.h"
#include "game/frames/TabManager.h"
#include "game/frames/Tooltip.h"
#include "game/frames/YesNoPopup.h"

void RegisterFrameComponents(engine::ComponentRegistry& registry) {
  registry.Register<MonoFrame>();
  registry.Register<StackUI>();
  registry.Register<BannerSafeArea>();
  registry.Register<Item>();
  registry.Register<Tab>();
  registry.Register<TabManager>();
  registry.Register<NotificationPopup>();
  registry.Register<YesNoPopup>();
  registry.Register<ShowProcess>();
  registry.Register<Tooltip>();
}
