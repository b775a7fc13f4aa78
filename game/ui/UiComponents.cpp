#include "game/ui/UiComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "game/ui/MonoFrame.h"
#include "game/ui/SoundController.h"
#include "game/ui/StackUI.h"

void RegisterGameUiComponents(engine::ComponentRegistry& registry) {
  registry.Register<MonoFrame>();
  registry.Register<StackUI>();
  registry.Register<SoundController>();
  RegisterHudComponents(registry);
  RegisterShopComponents(registry);
  RegisterSkinComponents(registry);
}
