/*
 * Mirrors the controller's current lobby on screen while the popup is enabled. OnEnable takes hold
 * of the lobby, draws it and subscribes to joins, leaves, name and code, each of which redraws
 * everything; OnDisable undoes this. Closing also leaves the lobby.
 */
#include "game/lobby/InLobbyPopup.h"

#include "engine/assets/Reflect.h"
#include "engine/platform/Platform.h"
#include "game/frames/StackUI.h"
#include "game/lobby/LobbyGameManager.h"
#include "game/lobby/SafeName.h"

void InLobbyPopup::Reflect(engine::Reflector& r) {
  MonoFrame::Reflect(r);
  r.Field("lobbyName", lobbyName);
  r.Field("lobbyCode", lobbyCode);
  r.Field("waiting", waiting);
  r.Handler("CopyToClipboard", [this] { CopyToClipboard(); });
}

void InLobbyPopup::OnEnable() {
  LobbyGameManager* controller = LobbyGameManager::Instance();
  lobby_ = controller != nullptr ? controller->LocalLobbyPtr() : nullptr;
  Redraw();
  if (!lobby_) return;
  joinedToken_ = lobby_->onUserJoined.Subscribe([this](const std::shared_ptr<LocalPlayer>&) { Redraw(); });
  leftToken_ = lobby_->onUserLeft.Subscribe([this](int) { Redraw(); });
  // The name and code arrive with the lobby's data; a rename by the host shows too.
  nameToken_ = lobby_->LobbyName.onChanged.Subscribe([this](const std::optional<std::string>&) { Redraw(); });
  codeToken_ = lobby_->LobbyCode.onChanged.Subscribe([this](const std::optional<std::string>&) { Redraw(); });
}

// The tokens are handed back to the lobby that issued them, not to whichever one the controller
// holds by now. Each Callback counts its tokens from 1, so on another lobby the same number could
// remove someone else's subscription.
void InLobbyPopup::OnDisable() {
  if (!lobby_) return;
  lobby_->onUserJoined.Unsubscribe(joinedToken_);
  lobby_->onUserLeft.Unsubscribe(leftToken_);
  lobby_->LobbyName.onChanged.Unsubscribe(nameToken_);
  lobby_->LobbyCode.onChanged.Unsubscribe(codeToken_);
  lobby_.reset();
}

void InLobbyPopup::Redraw() {
  if (!lobby_) {
    if (waiting) waiting->SetActive(true);
    return;
  }
  if (lobbyName) lobbyName->text = SafeName::Of(lobby_->LobbyName.Value().value_or(""));
  if (lobbyCode) lobbyCode->text = "Code: " + SafeName::Of(lobby_->LobbyCode.Value().value_or(""));
  // One player shows the notice, two hide it.
  if (waiting) waiting->SetActive(lobby_->PlayerCount() < 2);
}

void InLobbyPopup::CopyToClipboard() {
  // The code is copied as stored, without SafeName, so that a paste gives exactly the lobby's
  // code.
  if (lobby_) engine::Platform::Of(app()).SetClipboardText(lobby_->LobbyCode.Value().value_or(""));
}

void InLobbyPopup::OnCloseButtonClicked() {
  // Closing comes first, so that Current() below tells what is left on the stack without this
  // popup.
  MonoFrame::OnCloseButtonClicked();
  if (LobbyGameManager* controller = LobbyGameManager::Instance()) controller->LeaveLobby();
  // After a match every other window is gone: leaving then leads to the list, not to nothing.
  StackUI* stack = StackUI::Instance();
  if (stack != nullptr && stack->Current() == nullptr) stack->Show("LobbiesPopup");
}
