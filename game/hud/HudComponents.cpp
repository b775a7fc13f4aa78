/*
 * Enters six HUD component types in the registry it is given; a further component that templates
 * should name needs its own Register line here.
 */
#include "game/hud/HudComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "game/hud/CoinUI.h"
#include "game/hud/GamePlayUI.h"
#include "game/hud/LevelUI.h"
#include "game/hud/LoseUI.h"
#include "game/hud/RewardButton.h"
#include "game/hud/WinUI.h"

void RegisterHudComponents(engine::ComponentRegistry& registry) {
  registry.Register<GamePlayUI>();
  registry.Register<CoinUI>();
  registry.Register<LevelUI>();
  registry.Register<WinUI>();
  registry.Register<LoseUI>();
  registry.Register<RewardButton>();
}
