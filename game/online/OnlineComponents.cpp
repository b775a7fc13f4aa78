/*
 * Makes the online match's component types known to a registry, so that scenes and templates can
 * create them by name. It has to run before any scene or template that names one of them is
 * loaded.
 */
#include "game/online/OnlineComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "game/online/BallNetwork.h"
#include "game/online/CenterCollisionNetwork.h"
#include "game/online/EndGamePopup.h"
#include "game/online/JoystickCollisionNetwork.h"
#include "game/online/NetworkButtons.h"
#include "game/online/OnlineGameManager.h"
#include "game/online/OnlineStage.h"
#include "game/online/PlayerControlNetwork.h"
#include "game/online/ScoreNetworkUI.h"
#include "game/online/ViewRefineNetwork.h"
#include "net/NetworkManager.h"

// The one name "NetworkObject" stands for the networking layer's whole set: a registry that
// already holds it is taken to hold the rest, and none of them is added.
void RegisterOnlineComponents(engine::ComponentRegistry& registry) {
  // The match's objects carry the layer's own components too.
  if (!registry.Contains("NetworkObject")) net::RegisterNetComponents(registry);
  registry.Register<OnlineGameManager>();
  registry.Register<PlayerControlNetwork>();
  registry.Register<EndGamePopup>();
  registry.Register<ScoreNetworkUI>();
  registry.Register<BallNetwork>();
  registry.Register<CenterCollisionNetwork>();
  registry.Register<ViewRefineNetwork>();
  registry.Register<JoystickCollisionNetwork>();
  registry.Register<OnlineStage>();
  registry.Register<NetworkButtons>();
}
