/*
 * Shows the picked lobby's name and, on join, passes its id, code and the typed password to the
 * game manager. Initialize must run first, since without a lobby OnJoin sends nothing.
 */
#include "game/lobby/LobbyPasswordPopup.h"

#include "engine/assets/Reflect.h"
#include "game/lobby/LobbyGameManager.h"
#include "game/lobby/SafeName.h"

void LobbyPasswordPopup::Reflect(engine::Reflector& r) {
  MonoFrame::Reflect(r);
  r.Field("password", password);
  r.Field("lobbyName", lobbyName);
  r.Handler("OnJoin", [this] { OnJoin(); });
}

void LobbyPasswordPopup::Initialize(std::shared_ptr<LocalLobby> lobby) {
  localLobby = std::move(lobby);
  if (lobbyName && localLobby) lobbyName->text = SafeName::Of(localLobby->LobbyName.Value().value_or(""));
}

void LobbyPasswordPopup::OnJoin() {
  LobbyGameManager* controller = LobbyGameManager::Instance();
  if (controller != nullptr && localLobby) {
    // Without an input field the password goes out as an empty string.
    controller->JoinLobby(localLobby->LobbyID.Value(), localLobby->LobbyCode.Value(),
                          password ? password->GetText() : std::string());
  }
  // Runs whether or not a join was requested, and does not wait for its outcome.
  OnCloseButtonClicked();
}
