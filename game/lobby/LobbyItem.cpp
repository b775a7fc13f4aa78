/*
 * Fills one row of the lobby list and sends the player into its lobby when the row is tapped.
 * UpdateUI keeps the lobby it is given, and Join works from that, so a row that was never filled
 * ignores the tap. An open lobby goes straight to the controller, while one with a password goes
 * to the password form first.
 */
#include "game/lobby/LobbyItem.h"

#include "engine/assets/Reflect.h"
#include "engine/log/Log.h"
#include "game/frames/StackUI.h"
#include "game/lobby/LobbiesPopup.h"
#include "game/lobby/LobbyGameManager.h"
#include "game/lobby/LobbyPasswordPopup.h"
#include "game/lobby/SafeName.h"

void LobbyItem::Reflect(engine::Reflector& r) {
  r.Field("lobbyName", lobbyName);
  r.Field("playerCount", playerCount);
  r.Field("bg", bg);
  r.Field("icon", icon);
  r.Field("normalIcon", normalIcon);
  r.Field("lockIcon", lockIcon);
  r.Handler("Join", [this] { Join(); });
}

void LobbyItem::UpdateUI(View& owner, const std::any& data) {
  Item::UpdateUI(owner, data);
  // Data of another type makes this form of any_cast give null instead of throwing, and the row
  // then keeps the lobby it had.
  if (const auto* lobby = std::any_cast<std::shared_ptr<LocalLobby>>(&data)) localLobby = *lobby;
  if (!localLobby) {
    engine::Log::Error("{}: row {} was given no lobby", TypeName(), index);
    return;
  }
  // Stripes: every other row on a background, starting with the first.
  if (bg) bg->SetActive(index % 2 == 0);
  if (lobbyName) lobbyName->text = SafeName::Of(localLobby->LobbyName.Value().value_or(""));
  if (playerCount) {
    playerCount->text = std::to_string(localLobby->PlayerCount()) + "/" + std::to_string(localLobby->MaxPlayerCount.Value());
  }
  if (icon) {
    icon->sprite = localLobby->HasPassword.Value() ? lockIcon : normalIcon;
    // The two icons may differ in size, so the size is taken again after each change of sprite.
    icon->SetNativeSize();
  }
}

void LobbyItem::Join() {
  if (!localLobby) return;
  // The name in the field is the one the player means to join under, whichever way they join.
  if (auto* list = gameObject().GetComponentInParent<LobbiesPopup>()) list->SaveName();
  if (localLobby->HasPassword.Value()) {
    if (auto* form = StackUI::Instance()->Show<LobbyPasswordPopup>({}, false, false)) form->Initialize(localLobby);
    return;
  }
  if (LobbyGameManager* controller = LobbyGameManager::Instance()) {
    controller->JoinLobby(localLobby->LobbyID.Value(), localLobby->LobbyCode.Value(), std::nullopt);
  }
}
