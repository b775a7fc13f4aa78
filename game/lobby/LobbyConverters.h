#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/lobby/LocalLobby.h"
#include "game/lobby/LocalPlayer.h"
#include "services/api/Records.h"

// Maps between the lobby service's records and the local lobby model. The keys and encodings
// here are what two copies of the game agree on through the service's shared data.
class LobbyConverters {
 public:
  // Key to text, in the order the entries were added.
  using DataEntries = nlohmann::ordered_map<std::string, std::string>;

  // "RelayCode", "LocalLobbyState", "LocalLobbyColor", "LastUpdated".
  static DataEntries LocalToRemoteLobbyData(const LocalLobby& lobby);
  // "DisplayName", "UserStatus", "Emote"; empty for no user or one not signed in (empty ID).
  static DataEntries LocalToRemoteUserData(const LocalPlayer* user);

  // The lobby's entries as the service stores them: public, the colour in the first numeric
  // index slot, which lobby queries filter on.
  static services::api::LobbyData ToLobbyData(const DataEntries& entries);
  // A member's entries as the service stores them: visible to members.
  static services::api::PlayerData ToPlayerData(const DataEntries& entries);

  // Writes the record into `local` through normal writes, so subscribers hear only real changes.
  // Members are matched by position; local members beyond the record's list stay.
  static void RemoteToLocal(const services::api::LobbyRecord* remote, LocalLobby* local);
  static std::shared_ptr<LocalLobby> RemoteToNewLocal(const services::api::LobbyRecord& remote);
  // A number in shared data. Text from the service or a peer may be anything: what does not
  // read is logged with its key and skipped, never allowed to end the game.
  static std::optional<int> ReadSharedNumber(const std::string& key, const std::string& text);

  // One new, unbound lobby per result, in the service's order.
  static std::vector<std::shared_ptr<LocalLobby>> QueryToLocalList(const services::api::QueryResponse& result);
};
