#include "engine/assets/ComponentRegistry.h"
#include "game/ui/UiComponents.h"

// the skins and hit effects on the puck and paddles
void RegisterSkinComponents(engine::ComponentRegistry& /*registry*/) {}
