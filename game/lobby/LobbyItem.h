#pragma once

#include <memory>
#include <string>

#include "engine/object/GameObject.h"
#include "engine/object/Ref.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/frames/Item.h"
#include "game/lobby/LocalLobby.h"

// One open lobby in the list: its name, how full it is, a lock when it wants a password. Tapping
// it joins, or asks for the password first.
class LobbyItem : public Item {
  ENGINE_COMPONENT(LobbyItem)

 public:
  void Reflect(engine::Reflector& r) override;
  // `data` holds the row's lobby.
  void UpdateUI(View& owner, const std::any& data) override;
  void Join();

  std::shared_ptr<LocalLobby> localLobby;
  engine::Ref<engine::Text> lobbyName;
  engine::Ref<engine::Text> playerCount;
  engine::Ref<engine::GameObject> bg;
  engine::Ref<engine::Image> icon;
  std::string normalIcon;
  std::string lockIcon;
};
