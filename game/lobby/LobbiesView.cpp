/*
 * While enabled, the view follows the controller's lobby list: a change copies its non-null
 * lobbies into localLobbies and calls Generate to rebuild the rows.
 */
#include "game/lobby/LobbiesView.h"

#include "game/lobby/LobbyGameManager.h"

void LobbiesView::OnEnable() {
  LobbyGameManager* controller = LobbyGameManager::Instance();
  controller_ = controller;
  if (controller == nullptr) return;
  listToken_ = controller->LobbyList().onLobbyListChange.Subscribe(
      [this](const LocalLobbyList::LobbyMap& lobbies) { OnLobbyListChanged(lobbies); });
}

void LobbiesView::OnDisable() {
  if (controller_) controller_->LobbyList().onLobbyListChange.Unsubscribe(listToken_);
  controller_ = nullptr;
}

// Each std::any holds a shared_ptr to a LocalLobby, so a reader must cast to exactly that type.
std::optional<std::vector<std::any>> LobbiesView::GetData() {
  return std::vector<std::any>(localLobbies.begin(), localLobbies.end());
}

void LobbiesView::OnLobbyListChanged(const LocalLobbyList::LobbyMap& lobbies) {
  localLobbies.clear();
  for (const auto& [id, lobby] : lobbies) {
    if (lobby) localLobbies.push_back(lobby);
  }
  Generate();
}
