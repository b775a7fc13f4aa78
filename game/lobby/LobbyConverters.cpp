/*
 * Turns local lobby and player state into shared text entries and back. On the way out, the local
 * model becomes key-to-text entries, which are then wrapped with a visibility for the service. On
 * the way in, RemoteToLocal copies a record's own fields, then its data entries, then its members
 * into the local model, and the query path does the same for new lobbies. Enums travel as decimal
 * numbers, so renumbering one changes what a peer reads.
 */
#include "game/lobby/LobbyConverters.h"

#include <charconv>
#include <optional>

#include "engine/log/Log.h"
#include "game/lobby/FileTime.h"

namespace {

constexpr const char* kRelayCode = "RelayCode";
constexpr const char* kLobbyState = "LocalLobbyState";
constexpr const char* kLobbyColor = "LocalLobbyColor";
constexpr const char* kLastUpdated = "LastUpdated";
constexpr const char* kDisplayName = "DisplayName";
constexpr const char* kUserStatus = "UserStatus";
constexpr const char* kEmote = "Emote";

// The text of `key` in lobby or player data, if present.
template <class Data>
std::optional<std::string> Find(const Data& data, const std::string& key) {
  // A key with an empty value still counts as found, which lets a peer's empty RelayCode clear the
  // local one.
  auto found = data.find(key);
  if (found == data.end()) return std::nullopt;
  return found->second.value;
}

// The cast checks no range: "7" read as a LobbyColor becomes a value that no enumerator names, so
// code that switches on the result needs a path for it.
template <class Enum>
std::optional<Enum> ParseNumber(const std::string& key, const std::string& text) {
  std::optional<int> number = LobbyConverters::ReadSharedNumber(key, text);
  if (!number) return std::nullopt;
  return static_cast<Enum>(*number);
}

// Absent: `fallback`. Present but not a number: none, so the caller leaves the field alone.
template <class Enum, class Data>
std::optional<Enum> ReadNumber(const Data& data, const std::string& key, Enum fallback) {
  std::optional<std::string> text = Find(data, key);
  if (!text) return fallback;
  return ParseNumber<Enum>(key, *text);
}

}  // namespace

// from_chars throws nothing and accepts a minus sign, but no leading space or plus. The test on
// `at` rejects trailing text: "12x" reads as 12 but stops before the x. A number too large for an
// int comes back as an error and is skipped as well.
std::optional<int> LobbyConverters::ReadSharedNumber(const std::string& key, const std::string& text) {
  int number = 0;
  const char* end = text.data() + text.size();
  auto [at, error] = std::from_chars(text.data(), end, number);
  if (text.empty() || error != std::errc() || at != end) {
    engine::Log::Warning("Shared data \"{0}\" is not a number: \"{1}\"; skipped", key, text);
    return std::nullopt;
  }
  return number;
}

LobbyConverters::DataEntries LobbyConverters::LocalToRemoteLobbyData(const LocalLobby& lobby) {
  DataEntries data;
  // A missing code is sent as empty text and not left out, because RemoteToLocal does not touch
  // RelayCode when the key is absent.
  data[kRelayCode] = lobby.RelayCode.Value().value_or("");
  data[kLobbyState] = std::to_string(static_cast<int>(lobby.LocalLobbyState.Value()));
  data[kLobbyColor] = std::to_string(static_cast<int>(lobby.LocalLobbyColor.Value()));
  data[kLastUpdated] = std::to_string(lobby.LastUpdated.Value());
  return data;
}

LobbyConverters::DataEntries LobbyConverters::LocalToRemoteUserData(const LocalPlayer* user) {
  DataEntries data;
  if (!user || user->ID.Value().value_or("").empty()) return data;
  data[kDisplayName] = user->DisplayName.Value().value_or("");
  data[kUserStatus] = std::to_string(static_cast<int>(user->UserStatus.Value()));
  data[kEmote] = std::to_string(static_cast<int>(user->Emote.Value()));
  return data;
}

services::api::LobbyData LobbyConverters::ToLobbyData(const DataEntries& entries) {
  services::api::LobbyData data;
  for (const auto& [key, value] : entries) {
    services::api::LobbyDataValue entry;
    entry.value = value;
    entry.visibility = services::api::Visibility::Public;
    if (key == kLobbyColor) entry.index = services::api::IndexSlot::N1;
    data[key] = std::move(entry);
  }
  return data;
}

services::api::PlayerData LobbyConverters::ToPlayerData(const DataEntries& entries) {
  services::api::PlayerData data;
  for (const auto& [key, value] : entries) {
    services::api::PlayerDataValue entry;
    entry.value = value;
    entry.visibility = services::api::Visibility::Member;
    data[key] = std::move(entry);
  }
  return data;
}

void LobbyConverters::RemoteToLocal(const services::api::LobbyRecord* remote, LocalLobby* local) {
  if (!remote) {
    engine::Log::Error("Remote lobby is null, cannot convert.");
    return;
  }
  if (!local) {
    engine::Log::Error("Local Lobby is null, cannot convert");
    return;
  }
  local->LobbyID.SetValue(remote->id);
  local->HostID.SetValue(remote->hostId);
  local->LobbyName.SetValue(remote->name);
  local->LobbyCode.SetValue(remote->lobbyCode);
  local->HasPassword.SetValue(remote->hasPassword);
  local->Private.SetValue(remote->isPrivate);
  local->AvailableSlots.SetValue(remote->availableSlots);
  local->MaxPlayerCount.SetValue(remote->maxPlayers);
  // Taken from the record's own timestamp; the LastUpdated data entry is not read back here.
  local->LastUpdated.SetValue(FileTime::FromTimestamp(remote->lastUpdated));

  // Written before the state, so a handler that starts a game on CountDown already finds a code
  // carried by the same record.
  if (std::optional<std::string> relayCode = Find(remote->data, kRelayCode)) local->RelayCode.SetValue(*relayCode);
  if (auto state = ReadNumber(remote->data, kLobbyState, LobbyState::Lobby)) local->LocalLobbyState.SetValue(*state);
  if (auto color = ReadNumber(remote->data, kLobbyColor, LobbyColor::None)) local->LocalLobbyColor.SetValue(*color);

  // Position decides the match, so the ID is rewritten too: when A leaves a lobby of A, B and C,
  // slot 0 takes B's values and slot 1 takes C's. A missing display name is written as none,
  // whereas an unreadable emote or status keeps the old value.
  for (std::size_t i = 0; i < remote->players.size(); ++i) {
    const services::api::PlayerRecord& member = remote->players[i];
    const int index = static_cast<int>(i);
    const bool isHost = remote->hostId == member.id;
    std::optional<std::string> displayName = Find(member.data, kDisplayName);
    std::optional<EmoteType> emote = ReadNumber(member.data, kEmote, EmoteType::None);
    std::optional<PlayerStatus> status = ReadNumber(member.data, kUserStatus, PlayerStatus::Lobby);

    if (std::shared_ptr<LocalPlayer> existing = local->GetLocalPlayer(index)) {
      existing->ID.SetValue(member.id);
      existing->Index.SetValue(index);
      existing->IsHost.SetValue(isHost);
      existing->DisplayName.SetValue(displayName);
      if (emote) existing->Emote.SetValue(*emote);
      if (status) existing->UserStatus.SetValue(*status);
    } else {
      // A new member with a bad number gets what an absent key would give.
      auto player = std::make_shared<LocalPlayer>(member.id, index, isHost, displayName, emote.value_or(EmoteType::None),
                                                  status.value_or(PlayerStatus::Lobby));
      local->AddPlayer(index, player);
    }
  }
}

// Neither pointer can be null here, so the error returns of RemoteToLocal are not reached and the
// result is filled from the record.
std::shared_ptr<LocalLobby> LobbyConverters::RemoteToNewLocal(const services::api::LobbyRecord& remote) {
  auto local = std::make_shared<LocalLobby>();
  RemoteToLocal(&remote, local.get());
  return local;
}

std::vector<std::shared_ptr<LocalLobby>> LobbyConverters::QueryToLocalList(const services::api::QueryResponse& result) {
  std::vector<std::shared_ptr<LocalLobby>> lobbies;
  lobbies.reserve(result.results.size());
  for (const services::api::LobbyRecord& record : result.results) lobbies.push_back(RemoteToNewLocal(record));
  return lobbies;
}
