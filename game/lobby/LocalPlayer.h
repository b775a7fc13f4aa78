#pragma once

#include <optional>
#include <string>

#include "game/lobby/CallbackValue.h"
#include "game/lobby/EmoteType.h"
#include "game/lobby/PlayerStatus.h"

// One lobby member, mirrored locally so screens can subscribe to its changes.
class LocalPlayer {
 public:
  CallbackValue<bool> IsHost{false};
  CallbackValue<std::string> DisplayName{std::string()};
  CallbackValue<EmoteType> Emote{EmoteType::None};
  CallbackValue<PlayerStatus> UserStatus{PlayerStatus::None};
  // Given by the authentication service; also the member's key in the lobby service.
  CallbackValue<std::string> ID{std::string()};
  CallbackValue<int> Index{0};

  LocalPlayer(const std::string& id, int index, bool isHost, const std::optional<std::string>& displayName = std::nullopt,
              EmoteType emote = EmoteType::None, PlayerStatus status = PlayerStatus::None);

  LocalPlayer(const LocalPlayer&) = delete;
  LocalPlayer& operator=(const LocalPlayer&) = delete;

  // Back to the menu: no host role, no emote. Name, identifier and index stay.
  void ResetState();
};
