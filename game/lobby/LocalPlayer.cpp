/*
 * Passes every field through SetValue, so ResetState changes host role, emote and status as three
 * separate steps, with the status set last.
 */
#include "game/lobby/LocalPlayer.h"

LocalPlayer::LocalPlayer(const std::string& id, int index, bool isHost, const std::optional<std::string>& displayName,
                         EmoteType emote, PlayerStatus status) {
  ID.SetValue(id);
  IsHost.SetValue(isHost);
  Index.SetValue(index);
  DisplayName.SetValue(displayName);
  Emote.SetValue(emote);
  UserStatus.SetValue(status);
}

void LocalPlayer::ResetState() {
  IsHost.SetValue(false);
  Emote.SetValue(EmoteType::None);
  UserStatus.SetValue(PlayerStatus::Menu);
}
