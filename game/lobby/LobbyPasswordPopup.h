#pragma once

#include <memory>

#include "engine/object/Ref.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "game/frames/MonoFrame.h"
#include "game/lobby/LocalLobby.h"

// Asks for the password of a locked lobby picked from the list, then joins it; the service
// judges the password.
class LobbyPasswordPopup : public MonoFrame {
  ENGINE_COMPONENT(LobbyPasswordPopup)

 public:
  void Reflect(engine::Reflector& r) override;

  void Initialize(std::shared_ptr<LocalLobby> lobby);
  void OnJoin();

  std::shared_ptr<LocalLobby> localLobby;
  engine::Ref<engine::InputField> password;
  // Which lobby the password is for.
  engine::Ref<engine::Text> lobbyName;
};
