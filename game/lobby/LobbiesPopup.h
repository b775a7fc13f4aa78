#pragma once

#include <any>

#include "engine/object/GameObject.h"
#include "engine/object/Ref.h"
#include "engine/ui/InputField.h"
#include "game/frames/MonoFrame.h"
#include "game/lobby/Callback.h"
#include "game/lobby/LobbyQueryState.h"
#include "game/lobby/LocalLobbyList.h"

class LobbyGameManager;

// The way into online play: the open lobbies with the player's name above them, refresh and
// quick join, and the create and join-by-code forms. It asks for the list each time it is shown
// or comes back on top, and its busy indicator follows the query.
class LobbiesPopup : public MonoFrame {
  ENGINE_COMPONENT(LobbiesPopup)

 public:
  void Reflect(engine::Reflector& r) override;
  // The online controller comes with the first online screen, so an offline player never signs in.
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  void Show(const std::any& data) override;
  void Resume() override;
  // Back to the main menu, which is shown again when the list was all that was left.
  void OnCloseButtonClicked() override;

  void OnRefresh();
  void OpenCreateLobby();
  void OpenJoinWithCode();
  void QuickJoin();
  void QueryStateChanged(LobbyQueryState state);
  // Keeps the typed name and makes it the player's, before any way into a lobby.
  void SaveName();

  engine::Ref<engine::GameObject> loading;
  engine::Ref<engine::GameObject> noLobbies;
  engine::Ref<engine::InputField> playerName;

 private:
  void Refresh();
  void LoadName();
  void ShowNoLobbies();

  engine::Ref<LobbyGameManager> controller_;
  Callback<const LobbyQueryState&>::Token stateToken_ = 0;
  Callback<const LocalLobbyList::LobbyMap&>::Token listToken_ = 0;
};
