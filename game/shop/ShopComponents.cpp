/*
 * Registers the shop's components in one call: the puck and paddle windows, their lists and rows,
 * and the tab classes. A new shop component needs an include and a line here before templates can
 * use it.
 */
#include "game/shop/ShopComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "game/shop/BallItem.h"
#include "game/shop/BallPopup.h"
#include "game/shop/BallsView.h"
#include "game/shop/CharacterTabView.h"
#include "game/shop/JoystickItem.h"
#include "game/shop/JoystickPopup.h"
#include "game/shop/JoysticksView.h"
#include "game/shop/ShopTab.h"
#include "game/shop/StoreTabView.h"

void RegisterShopComponents(engine::ComponentRegistry& registry) {
  registry.Register<BallPopup>();
  registry.Register<JoystickPopup>();
  registry.Register<BallsView>();
  registry.Register<JoysticksView>();
  registry.Register<BallItem>();
  registry.Register<JoystickItem>();
  registry.Register<ShopTab>();
  registry.Register<StoreTabView>();
  registry.Register<CharacterTabView>();
}
