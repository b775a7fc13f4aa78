/*
 * Supplies the rows from the lobby found when the view is enabled. That lobby is held until
 * OnDisable, so the tokens are given back to the object that issued them.
 */
#include "game/lobby/LocalPlayersView.h"

#include "game/lobby/LobbyGameManager.h"

void LocalPlayersView::OnEnable() {
  LobbyGameManager* controller = LobbyGameManager::Instance();
  lobby_ = controller != nullptr ? controller->LocalLobbyPtr() : nullptr;
  Generate();
  if (!lobby_) return;
  joinedToken_ = lobby_->onUserJoined.Subscribe([this](const std::shared_ptr<LocalPlayer>&) { Generate(); });
  leftToken_ = lobby_->onUserLeft.Subscribe([this](int) { Generate(); });
}

void LocalPlayersView::OnDisable() {
  if (!lobby_) return;
  lobby_->onUserJoined.Unsubscribe(joinedToken_);
  lobby_->onUserLeft.Unsubscribe(leftToken_);
  lobby_.reset();
}

std::optional<std::vector<std::any>> LocalPlayersView::GetData() {
  std::vector<std::any> members;
  // With no lobby the result is an empty list, not nullopt.
  if (lobby_) {
    for (const std::shared_ptr<LocalPlayer>& member : lobby_->LocalPlayers()) members.emplace_back(member);
  }
  return members;
}
