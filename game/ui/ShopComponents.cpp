#include "engine/assets/ComponentRegistry.h"
#include "game/ui/UiComponents.h"

// the skin shop: list views, items, tabs
void RegisterShopComponents(engine::ComponentRegistry& /*registry*/) {}
