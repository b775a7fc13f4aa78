/*
 * Checks the form in OnCreate, name first and password second, and stops at the first field that
 * fails with a shake. A form that passes goes to LobbyGameManager and the popup closes.
 */
#include "game/lobby/CreateLobbyPopup.h"

#include "engine/assets/Reflect.h"
#include "engine/ui/Utf8.h"
#include "game/lobby/LobbyGameManager.h"

void CreateLobbyPopup::Reflect(engine::Reflector& r) {
  MonoFrame::Reflect(r);
  r.Field("lobbyName", lobbyName);
  r.Field("password", password);
  r.Field("isPrivate", isPrivate);
  r.Handler("OnCreate", [this] { OnCreate(); });
}

// Rest positions are read once, before a shake has moved the inputs; read during one, a displaced
// spot would become the new rest.
void CreateLobbyPopup::Start() {
  if (lobbyName) namePos = lobbyName->transform().LocalPosition();
  if (password) passwordPos = password->transform().LocalPosition();
}

void CreateLobbyPopup::OnDisable() {
  // Hidden mid-shake, the inputs must come back at rest.
  nameShake_.Stop();
  passwordShake_.Stop();
}

void CreateLobbyPopup::OnCreate() {
  const std::string name = lobbyName ? lobbyName->GetText() : std::string();
  if (name.empty()) {
    if (lobbyName) nameShake_.Start(lobbyName->transform(), namePos);
    return;
  }
  // Seven characters are refused and eight pass. Utf8Length does the measuring because size()
  // would count bytes.
  const std::string secret = password ? password->GetText() : std::string();
  const bool hidden = isPrivate && isPrivate->IsOn();
  // The service takes passwords of 8 characters or more; none at all means an open lobby.
  if (!secret.empty() && engine::Utf8Length(secret) <= 7) {
    if (password) passwordShake_.Start(password->transform(), passwordPos);
    return;
  }
  LobbyGameManager* controller = LobbyGameManager::Instance();
  if (controller != nullptr) {
    controller->CreateLobby(name, hidden, secret.empty() ? std::nullopt : std::optional<std::string>(secret), 2);
  }
  OnCloseButtonClicked();
}
