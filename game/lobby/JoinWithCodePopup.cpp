/*
 * Checks the typed code, then the password, and shakes the first field that fails. A form that
 * passes is handed to LobbyGameManager and the popup closes.
 */
#include "game/lobby/JoinWithCodePopup.h"

#include "engine/assets/Reflect.h"
#include "engine/ui/Utf8.h"
#include "game/lobby/LobbyGameManager.h"

void JoinWithCodePopup::Reflect(engine::Reflector& r) {
  MonoFrame::Reflect(r);
  r.Field("code", code);
  r.Field("password", password);
  r.Handler("OnJoin", [this] { OnJoin(); });
}

void JoinWithCodePopup::Start() {
  if (code) namePos = code->transform().LocalPosition();
  if (password) passwordPos = password->transform().LocalPosition();
}

// Stopping puts both inputs back at rest, so a popup hidden during a shake does not reappear with
// a displaced field.
void JoinWithCodePopup::OnDisable() {
  codeShake_.Stop();
  passwordShake_.Stop();
}

void JoinWithCodePopup::OnJoin() {
  const std::string typed = code ? code->GetText() : std::string();
  if (typed.empty()) {
    if (code) codeShake_.Start(code->transform(), namePos);
    return;
  }
  const std::string secret = password ? password->GetText() : std::string();
  // An empty password skips this check and is sent as none; one of 1 to 7 characters is refused.
  if (!secret.empty() && engine::Utf8Length(secret) <= 7) {
    if (password) passwordShake_.Start(password->transform(), passwordPos);
    return;
  }
  if (LobbyGameManager* controller = LobbyGameManager::Instance()) {
    controller->JoinLobby(std::nullopt, typed, secret.empty() ? std::nullopt : std::optional<std::string>(secret));
  }
  OnCloseButtonClicked();
}
