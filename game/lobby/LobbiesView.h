#pragma once

#include <memory>
#include <vector>

#include "game/frames/View.h"
#include "game/lobby/LocalLobby.h"
#include "game/lobby/LocalLobbyList.h"

class LobbyGameManager;

// The rows of the lobby list, one per fetched lobby in the service's order, rebuilt whenever a
// query replaces the list (not merely when the view shows again).
class LobbiesView : public View {
  ENGINE_COMPONENT(LobbiesView)

 public:
  void OnEnable() override;
  void OnDisable() override;

  std::optional<std::vector<std::any>> GetData() override;
  void OnLobbyListChanged(const LocalLobbyList::LobbyMap& lobbies);

  std::vector<std::shared_ptr<LocalLobby>> localLobbies;

 private:
  engine::Ref<LobbyGameManager> controller_;
  Callback<const LocalLobbyList::LobbyMap&>::Token listToken_ = 0;
};
