#pragma once

#include <memory>

#include "engine/object/GameObject.h"
#include "engine/object/Ref.h"
#include "engine/ui/Text.h"
#include "game/frames/MonoFrame.h"
#include "game/lobby/Callback.h"
#include "game/lobby/LocalLobby.h"

// Inside a lobby: its name and join code (with a copy button), the members with their ready
// buttons, and a notice while the second player is still missing. Closing it leaves the lobby.
class InLobbyPopup : public MonoFrame {
  ENGINE_COMPONENT(InLobbyPopup)

 public:
  void Reflect(engine::Reflector& r) override;
  void OnEnable() override;
  void OnDisable() override;

  void OnCloseButtonClicked() override;
  void CopyToClipboard();
  void Redraw();

  engine::Ref<engine::Text> lobbyName;
  engine::Ref<engine::Text> lobbyCode;
  engine::Ref<engine::GameObject> waiting;

 private:
  // The controller's lobby, held while subscribed so the subscriptions can always be undone.
  std::shared_ptr<LocalLobby> lobby_;
  Callback<const std::shared_ptr<LocalPlayer>&>::Token joinedToken_ = 0;
  Callback<int>::Token leftToken_ = 0;
  Callback<const std::optional<std::string>&>::Token nameToken_ = 0;
  Callback<const std::optional<std::string>&>::Token codeToken_ = 0;
};
