#include "engine/assets/ComponentRegistry.h"
#include "game/ui/BallSkin.h"
#include "game/ui/BotLightEffect.h"
#include "game/ui/ColorChange.h"
#include "game/ui/JoystickSkin.h"
#include "game/ui/LightEffect.h"
#include "game/ui/UiComponents.h"

// the skins and hit effects on the puck and paddles
void RegisterSkinComponents(engine::ComponentRegistry& registry) {
  registry.Register<BallSkin>();
  registry.Register<JoystickSkin>();
  registry.Register<BotLightEffect>();
  registry.Register<LightEffect>();
  registry.Register<ColorChange>();
}
