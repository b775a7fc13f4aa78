/*
 * Adds the shop's popups, list views, rows and tabs, and the coin counter, to the registry passed
 * in, as one of the groups RegisterGameUiComponents calls. Base types such as Item and Tab are
 * registered beside the types built on them, so a template can use either the plain or the
 * specialised one.
 */
#include "engine/assets/ComponentRegistry.h"
#include "game/ui/BallItem.h"
#include "game/ui/BallPopup.h"
#include "game/ui/BallsView.h"
#include "game/ui/CharacterTabView.h"
#include "game/ui/CoinUI.h"
#include "game/ui/Item.h"
#include "game/ui/JoystickItem.h"
#include "game/ui/JoystickPopup.h"
#include "game/ui/JoysticksView.h"
#include "game/ui/ShopTab.h"
#include "game/ui/StoreTabView.h"
#include "game/ui/Tab.h"
#include "game/ui/TabManager.h"
#include "game/ui/UiComponents.h"

// the skin shop: list views, items, tabs, and the coin counter it shares with the match screen
void RegisterShopComponents(engine::ComponentRegistry& registry) {
  registry.Register<BallPopup>();
  registry.Register<JoystickPopup>();
  registry.Register<CoinUI>();
  registry.Register<Item>();
  registry.Register<BallsView>();
  registry.Register<JoysticksView>();
  registry.Register<BallItem>();
  registry.Register<JoystickItem>();
  registry.Register<Tab>();
  registry.Register<ShopTab>();
  registry.Register<StoreTabView>();
  registry.Register<CharacterTabView>();
  registry.Register<TabManager>();
}
