/*
 * Hands the five skin and hit effect component types to the given registry, which has to happen
 * before a template naming one of them is built.
 */
#include "game/skins/SkinComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "game/skins/BallSkin.h"
#include "game/skins/BotLightEffect.h"
#include "game/skins/ColorChange.h"
#include "game/skins/JoystickSkin.h"
#include "game/skins/LightEffect.h"

void RegisterSkinComponents(engine::ComponentRegistry& registry) {
  registry.Register<BallSkin>();
  registry.Register<JoystickSkin>();
  registry.Register<BotLightEffect>();
  registry.Register<LightEffect>();
  registry.Register<ColorChange>();
}
