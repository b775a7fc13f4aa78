/*
 * Shows the state of the lobby query and leads on to creating, joining by code or quick joining.
 * Show and Resume start a query; its progress comes back through the subscriptions made in
 * OnEnable, which switch the loading sign and the empty-list notice. The player's name is loaded
 * into the input on the same two occasions and saved before each of the three ways into a lobby.
 */
#include "game/lobby/LobbiesPopup.h"

#include "engine/assets/Reflect.h"
#include "game/frames/StackUI.h"
#include "game/lobby/CreateLobbyPopup.h"
#include "game/lobby/JoinWithCodePopup.h"
#include "game/lobby/LobbyGameManager.h"

void LobbiesPopup::Reflect(engine::Reflector& r) {
  MonoFrame::Reflect(r);
  r.Field("loading", loading);
  r.Field("noLobbies", noLobbies);
  r.Field("playerName", playerName);
  r.Handler("OnRefresh", [this] { OnRefresh(); });
  r.Handler("OpenCreateLobby", [this] { OpenCreateLobby(); });
  r.Handler("OpenJoinWithCode", [this] { OpenJoinWithCode(); });
  r.Handler("QuickJoin", [this] { QuickJoin(); });
}

// OnEnable only looks the controller up and gives up without one, so it is ensured here.
void LobbiesPopup::Awake() { LobbyGameManager::Ensure(); }

void LobbiesPopup::OnEnable() {
  LobbyGameManager* controller = LobbyGameManager::Instance();
  // Kept so that OnDisable unsubscribes from the very lists subscribed to here; null means there
  // is nothing to undo.
  controller_ = controller;
  if (controller == nullptr) return;
  LocalLobbyList& list = controller->LobbyList();
  stateToken_ = list.QueryState.onChanged.Subscribe([this](const LobbyQueryState& state) { QueryStateChanged(state); });
  // A list that arrives while the state already reads Fetched (a leave clears the list and marks
  // it fetched while a query is under way) changes nothing in the state, but may end the
  // emptiness.
  listToken_ = list.onLobbyListChange.Subscribe([this](const LocalLobbyList::LobbyMap&) {
    if (controller_ && controller_->LobbyList().QueryState.Value() == LobbyQueryState::Fetched) ShowNoLobbies();
  });
  // The subscription reports changes only, so the state already reached is applied by hand.
  QueryStateChanged(list.QueryState.Value());
}

void LobbiesPopup::OnDisable() {
  if (!controller_) return;
  controller_->LobbyList().QueryState.onChanged.Unsubscribe(stateToken_);
  controller_->LobbyList().onLobbyListChange.Unsubscribe(listToken_);
  controller_ = nullptr;
}

void LobbiesPopup::Show(const std::any& data) {
  MonoFrame::Show(data);
  Refresh();
  LoadName();
}

// Coming back from a window above repeats the query, as the list may have changed in the meantime.
void LobbiesPopup::Resume() {
  MonoFrame::Resume();
  Refresh();
  LoadName();
}

void LobbiesPopup::OnRefresh() { Refresh(); }

void LobbiesPopup::Refresh() {
  if (LobbyGameManager* controller = LobbyGameManager::Instance()) controller->QueryLobbies();
}

void LobbiesPopup::LoadName() {
  std::optional<std::string> saved = LobbyGameManager::PlayerName();
  // Filling in the saved name is not an edit by the player, so the input's change notification is
  // left out. With no saved name the input keeps its text.
  if (saved && !saved->empty() && playerName) playerName->SetTextWithoutNotify(*saved);
}

// An empty input leaves the saved name as it was. The name is stored for later sessions and also
// given to the local user, the latter only when it differs from the current one.
void LobbiesPopup::SaveName() {
  if (!playerName) return;
  const std::string& name = playerName->GetText();
  if (name.empty()) return;
  LobbyGameManager::SetPlayerName(name);
  LobbyGameManager* controller = LobbyGameManager::Instance();
  if (controller != nullptr && controller->LocalUser().DisplayName.Value() != name) controller->SetLocalUserName(name);
}

void LobbiesPopup::OpenCreateLobby() {
  // Saved before the form opens, so that the lobby is created under the name just typed.
  SaveName();
  StackUI::Instance()->Show<CreateLobbyPopup>({}, false, false);
}

void LobbiesPopup::OpenJoinWithCode() {
  SaveName();
  StackUI::Instance()->Show<JoinWithCodePopup>({}, false, false);
}

void LobbiesPopup::QuickJoin() {
  SaveName();
  if (LobbyGameManager* controller = LobbyGameManager::Instance()) controller->QuickJoin();
}

void LobbiesPopup::ShowNoLobbies() {
  if (!noLobbies || !controller_) return;
  noLobbies->SetActive(controller_->LobbyList().CurrentLobbies().empty());
}

// Fetching hides the empty-list notice and only Fetched decides on it again. After Fetching and
// then Error it therefore stays hidden, and a failed query does not pass for an empty list.
void LobbiesPopup::QueryStateChanged(LobbyQueryState state) {
  switch (state) {
    case LobbyQueryState::Fetching:
      if (loading) loading->SetActive(true);
      if (noLobbies) noLobbies->SetActive(false);
      break;
    case LobbyQueryState::Fetched:
      if (loading) loading->SetActive(false);
      ShowNoLobbies();
      break;
    case LobbyQueryState::Error:
      // A failed query is told as a notice; one refused because another is on its way will be
      // answered by that one.
      if (loading) loading->SetActive(false);
      break;
    // Nothing is switched here; both signs stay as the previous state left them.
    case LobbyQueryState::Empty:
      break;
  }
}

void LobbiesPopup::OnCloseButtonClicked() {
  // The popup must close before Current() is asked, or it could still find this window and not
  // open the menu.
  MonoFrame::OnCloseButtonClicked();
  StackUI* stack = StackUI::Instance();
  if (stack != nullptr && stack->Current() == nullptr) stack->Show("MenuPopup");
}
