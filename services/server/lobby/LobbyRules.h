#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/api/Records.h"
#include "services/api/Result.h"
#include "services/server/lobby/LobbyStore.h"

// The rules of a lobby as plain functions over its state, so every store applies the same ones
// however it makes them atomic.
namespace services::server::lobby {

// A lobby as stored: its record, and what only the server knows of it.
struct StoredLobby {
  api::LobbyRecord record;
  std::string passwordHash;  // Argon2id; "" for none
  int64_t lastHeartbeatMs = 0;
};

api::Timestamp MomentOf(int64_t nowMs);

// A text that reads whole as a finite number: what index slots and filters compare.
std::optional<double> AsNumber(std::string_view text);

// Lobby data as it would stand: at most 32 entries, each index slot held by one key at most and
// holding a number.
std::optional<api::Error> CheckLobbyData(const api::LobbyData& data);
// Filter values must be numbers, since slots compare as numbers.
std::optional<api::Error> CheckFilters(const std::vector<api::Filter>& filters);

api::PlayerRecord NewMember(const std::string& playerId, const api::PlayerData& data, int64_t nowMs);
StoredLobby NewLobby(const std::string& id, const std::string& code, const std::string& playerId,
                     const api::CreateLobbyRequest& request, std::string passwordHash, int64_t nowMs);

const api::PlayerRecord* FindMember(const api::LobbyRecord& lobby, std::string_view playerId);
// Why a join by whatever way would be refused before the password is looked at.
std::optional<api::Error> JoinRefusal(const StoredLobby& lobby);
void AddMember(StoredLobby& lobby, const std::string& playerId, const api::PlayerData& data, int64_t nowMs);
// The oldest remaining member takes over from a host who leaves; the new host's heartbeat clock
// starts afresh.
void RemoveMember(StoredLobby& lobby, std::string_view playerId, int64_t nowMs);

bool IsInactive(const StoredLobby& lobby, int64_t nowMs, const LobbySettings& settings);
bool IsPastDeletion(const StoredLobby& lobby, int64_t nowMs, const LobbySettings& settings);
// What queries and quick joins may offer: not locked, full, private or inactive.
bool IsOpen(const StoredLobby& lobby, int64_t nowMs, const LobbySettings& settings);
bool MatchesFilters(const api::LobbyRecord& lobby, const std::vector<api::Filter>& filters);
// The lobby's value of an order or filter field; nothing when the slot is unset.
std::optional<double> FieldValue(const api::LobbyRecord& lobby, api::FilterField field);
// Members' data of member visibility, the code and everyone's connection details left out.
api::LobbyRecord ForOutsiders(const api::LobbyRecord& lobby);

// The host's update applied to `lobby`; `newHash` is the hash of a new password, when one is set.
std::optional<api::Error> ApplyLobbyUpdate(StoredLobby& lobby, const api::UpdateLobbyRequest& request,
                                           const std::optional<std::string>& newHash);
std::optional<api::Error> ApplyPlayerUpdate(api::PlayerRecord& player, const api::UpdatePlayerRequest& request,
                                            int64_t nowMs);

// After a change made to `lobby` from `before`: its time and version moved on and the change set
// of the event, or nothing when the change changed nothing.
std::optional<api::LobbyChange> Stamp(StoredLobby& lobby, const StoredLobby& before, int64_t nowMs);

}  // namespace services::server::lobby
