/*
 * Draws one member's row and keeps it current. UpdateUI stores the member and paints the whole
 * row; OnEnable subscribes to name, status and host changes, each callback repainting its own
 * part, and OnDisable ends those subscriptions. The ready buttons send a status to the lobby
 * manager, while isReady holds back repeated requests and is brought in line again by the status
 * callback.
 */
#include "game/lobby/LocalPlayerItem.h"

#include "engine/assets/Reflect.h"
#include "engine/log/Log.h"
#include "game/lobby/LobbyGameManager.h"
#include "game/lobby/LocalPlayersView.h"
#include "game/lobby/SafeName.h"

void LocalPlayerItem::Reflect(engine::Reflector& r) {
  r.Field("background", background);
  r.Field("readyButton", readyButton);
  r.Field("notReadyButton", notReadyButton);
  r.Field("state", state);
  r.Field("hostIcon", hostIcon);
  r.Field("stateText", stateText);
  r.Field("playerName", playerName);
  r.Field("readyColor", readyColor);
  r.Field("notReadyColor", notReadyColor);
  r.Handler("OnReady", [this] { OnReady(); });
  r.Handler("OnNotReady", [this] { OnNotReady(); });
}

void LocalPlayerItem::UpdateUI(View& owner, const std::any& data) {
  Item::UpdateUI(owner, data);
  playersView = dynamic_cast<LocalPlayersView*>(&owner);
  // The pointer form of any_cast yields null for another type instead of throwing, so the row then
  // keeps the member it had.
  if (const auto* member = std::any_cast<std::shared_ptr<LocalPlayer>>(&data)) localPlayer = *member;
  if (!localPlayer) {
    engine::Log::Error("{}: row {} was given no member", TypeName(), index);
    return;
  }
  if (background) background->SetActive(index % 2 == 0);
  // A row rebuilt for a member who is already ready (someone else joined) must offer not-ready,
  // and its button must work.
  isReady = localPlayer->UserStatus.Value() == PlayerStatus::Ready;
  ShowStatus();
  ShowHost();
  ShowName();
}

void LocalPlayerItem::ShowStatus() {
  LobbyGameManager* controller = LobbyGameManager::Instance();
  // Ownership is decided by identifier, not by row position. Without a manager each row counts as
  // someone else's and offers no buttons.
  const bool mine = controller != nullptr && localPlayer->ID.Value() == controller->LocalUser().ID.Value();
  const bool ready = localPlayer->UserStatus.Value() == PlayerStatus::Ready;
  if (readyButton) readyButton->SetActive(mine && !ready);
  if (notReadyButton) notReadyButton->SetActive(mine && ready);
  if (state) state->SetActive(!mine);
  if (stateText) {
    stateText->text = ready ? "Ready" : "Not Ready";
    stateText->color = ready ? readyColor : notReadyColor;
  }
}

void LocalPlayerItem::ShowName() {
  if (playerName) playerName->text = SafeName::Of(localPlayer->DisplayName.Value().value_or(""));
}

void LocalPlayerItem::ShowHost() {
  if (hostIcon) hostIcon->SetActive(localPlayer->IsHost.Value());
}

void LocalPlayerItem::OnEnable() {
  // The row must have its member before it is enabled, or it follows no changes.
  if (!localPlayer) return;
  // Kept apart from localPlayer because UpdateUI may replace that one while the tokens still
  // belong to this member.
  subscribed_ = localPlayer;
  nameToken_ = subscribed_->DisplayName.onChanged.Subscribe([this](const std::optional<std::string>&) { ShowName(); });
  statusToken_ = subscribed_->UserStatus.onChanged.Subscribe([this](const PlayerStatus& status) {
    ShowStatus();
    isReady = status == PlayerStatus::Ready;
  });
  hostToken_ = subscribed_->IsHost.onChanged.Subscribe([this](const bool&) { ShowHost(); });
}

void LocalPlayerItem::OnDisable() {
  if (!subscribed_) return;
  subscribed_->DisplayName.onChanged.Unsubscribe(nameToken_);
  subscribed_->UserStatus.onChanged.Unsubscribe(statusToken_);
  subscribed_->IsHost.onChanged.Unsubscribe(hostToken_);
  subscribed_.reset();
}

void LocalPlayerItem::OnReady() {
  if (isReady) return;
  if (LobbyGameManager* controller = LobbyGameManager::Instance()) controller->SetLocalUserStatus(PlayerStatus::Ready);
  // Set at once, before the status callback comes, so a second tap stops at the check above.
  isReady = true;
}

void LocalPlayerItem::OnNotReady() {
  if (!isReady) return;
  // Withdrawing returns the player to Lobby, the status of a member who is present but not ready.
  if (LobbyGameManager* controller = LobbyGameManager::Instance()) controller->SetLocalUserStatus(PlayerStatus::Lobby);
  isReady = false;
}
