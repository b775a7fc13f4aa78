/*
 * Hands the online controller and the lobby's popups, views and item components to the registry by
 * type, all in one call.
 */
#include "game/lobby/LobbyComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "game/lobby/CreateLobbyPopup.h"
#include "game/lobby/InLobbyPopup.h"
#include "game/lobby/JoinWithCodePopup.h"
#include "game/lobby/LoadingDots.h"
#include "game/lobby/LobbiesPopup.h"
#include "game/lobby/LobbiesView.h"
#include "game/lobby/LobbyGameManager.h"
#include "game/lobby/LobbyItem.h"
#include "game/lobby/LobbyPasswordPopup.h"
#include "game/lobby/LocalPlayerItem.h"
#include "game/lobby/LocalPlayersView.h"

// A new lobby component that a frame or scene is to name needs its own line here. The registry is
// used only during the call and no reference to it is kept.
void RegisterLobbyComponents(engine::ComponentRegistry& registry) {
  registry.Register<LobbyGameManager>();
  registry.Register<LobbiesPopup>();
  registry.Register<LobbiesView>();
  registry.Register<LobbyItem>();
  registry.Register<CreateLobbyPopup>();
  registry.Register<JoinWithCodePopup>();
  registry.Register<LobbyPasswordPopup>();
  registry.Register<InLobbyPopup>();
  registry.Register<LocalPlayersView>();
  registry.Register<LocalPlayerItem>();
  registry.Register<LoadingDots>();
}
