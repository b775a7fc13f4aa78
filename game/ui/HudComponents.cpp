#include "engine/assets/ComponentRegistry.h"
#include "game/ui/UiComponents.h"

// the in-match HUD and the result screens
void RegisterHudComponents(engine::ComponentRegistry& /*registry*/) {}
