#pragma once

#include <memory>

#include "engine/math/Color.h"
#include "engine/object/GameObject.h"
#include "engine/object/Ref.h"
#include "engine/ui/Text.h"
#include "game/frames/Item.h"
#include "game/lobby/Callback.h"
#include "game/lobby/LocalPlayer.h"

class LocalPlayersView;

// One member of the lobby: name, host badge, and either the player's own ready / not-ready
// buttons or another member's status. It follows the member's changes while shown.
class LocalPlayerItem : public Item {
  ENGINE_COMPONENT(LocalPlayerItem)

 public:
  void Reflect(engine::Reflector& r) override;
  void OnEnable() override;
  void OnDisable() override;

  // `data` holds the row's member.
  void UpdateUI(View& owner, const std::any& data) override;
  void OnReady();
  void OnNotReady();

  engine::Ref<LocalPlayersView> playersView;
  std::shared_ptr<LocalPlayer> localPlayer;
  engine::Ref<engine::GameObject> background;
  engine::Ref<engine::GameObject> readyButton;
  engine::Ref<engine::GameObject> notReadyButton;
  engine::Ref<engine::GameObject> state;
  engine::Ref<engine::GameObject> hostIcon;
  engine::Ref<engine::Text> stateText;
  engine::Ref<engine::Text> playerName;
  // What this row last asked for, so a second tap before the service answers asks nothing more.
  bool isReady = false;
  // The status text's colour for a ready member and for one who is not.
  engine::Color readyColor = engine::Color::White();
  engine::Color notReadyColor = engine::Color::White();

 private:
  // Which buttons or status show, by whose row it is and whether the member is ready.
  void ShowStatus();
  void ShowName();
  void ShowHost();

  std::shared_ptr<LocalPlayer> subscribed_;
  Callback<const std::optional<std::string>&>::Token nameToken_ = 0;
  Callback<const PlayerStatus&>::Token statusToken_ = 0;
  Callback<const bool&>::Token hostToken_ = 0;
};
