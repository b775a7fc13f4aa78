/*
 * Turns requests and clock readings into changes and verdicts on a StoredLobby, taking no lock, so
 * the caller must hold whatever guards the lobby. A change goes in steps: copy the lobby, apply an
 * update or a member change, then let Stamp compare the two, move the version on and yield the
 * change set. The Apply functions can fail halfway, so they are given a copy that is dropped on
 * error. The free slots are stored, not computed on reading, and are refreshed with each change of
 * members or capacity.
 */
#include "services/server/lobby/LobbyRules.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "services/api/Events.h"
#include "services/api/Limits.h"

namespace services::server::lobby {

namespace {

api::Error Invalid(std::string message) { return {api::ErrorCode::InvalidField, std::move(message)}; }

// Keeps availableSlots equal to maxPlayers minus the members, such as 4 - 3 = 1. It must run after
// either side changes, since joins and queries read the stored value.
void CountSlots(StoredLobby& lobby) {
  lobby.record.availableSlots = lobby.record.maxPlayers - static_cast<int>(lobby.record.players.size());
}

bool Compare(double left, api::FilterOp op, double right) {
  switch (op) {
    case api::FilterOp::EQ: return left == right;
    case api::FilterOp::NE: return left != right;
    case api::FilterOp::GT: return left > right;
    case api::FilterOp::GE: return left >= right;
    case api::FilterOp::LT: return left < right;
    case api::FilterOp::LE: return left <= right;
  }
  return false;
}

template <class V>
std::optional<api::Error> Merge(std::map<std::string, V>& data, const std::map<std::string, std::optional<V>>& patch) {
  // An empty optional removes its key. The size is checked after the whole patch, so at the limit
  // one removal plus one addition passes in whatever key order. On an error data stays changed.
  for (const auto& [key, value] : patch) {
    if (value) data.insert_or_assign(key, *value);
    else data.erase(key);
  }
  if (data.size() > api::kMaxDataEntries) {
    return Invalid("data: more than " + std::to_string(api::kMaxDataEntries) + " entries after the update");
  }
  return std::nullopt;
}

}  // namespace

api::Timestamp MomentOf(int64_t nowMs) { return api::Timestamp{std::chrono::milliseconds{nowMs}}; }

std::optional<double> AsNumber(std::string_view text) {
  double value = 0;
  const char* end = text.data() + text.size();
  auto [at, error] = std::from_chars(text.data(), end, value);
  // from_chars stops at the first character it cannot use, so "12a" leaves `at` short of `end` and
  // is refused. It also reads "inf" and "nan", which isfinite drops; a NaN would break the sorting
  // of query results.
  if (text.empty() || error != std::errc{} || at != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<api::Error> CheckLobbyData(const api::LobbyData& data) {
  if (data.size() > api::kMaxDataEntries) {
    return Invalid("data: more than " + std::to_string(api::kMaxDataEntries) + " entries");
  }
  std::array<const std::string*, 5> holders{};
  for (const auto& [key, value] : data) {
    if (!value.index) continue;
    const std::string_view slot = api::ToWire(*value.index);
    const std::string*& holder = holders[static_cast<std::size_t>(*value.index)];
    if (holder != nullptr) return Invalid("data." + key + ".index: " + std::string(slot) + " is held by " + *holder);
    holder = &key;
    if (!AsNumber(value.value)) return Invalid("data." + key + ".value: not a number, as index slots hold");
  }
  return std::nullopt;
}

std::optional<api::Error> CheckFilters(const std::vector<api::Filter>& filters) {
  for (std::size_t i = 0; i < filters.size(); ++i) {
    if (!AsNumber(filters[i].value)) return Invalid("filters[" + std::to_string(i) + "].value: not a number");
  }
  return std::nullopt;
}

api::PlayerRecord NewMember(const std::string& playerId, const api::PlayerData& data, int64_t nowMs) {
  api::PlayerRecord player;
  player.id = playerId;
  player.data = data;
  player.joined = MomentOf(nowMs);
  player.lastUpdated = player.joined;
  return player;
}

StoredLobby NewLobby(const std::string& id, const std::string& code, const std::string& playerId,
                     const api::CreateLobbyRequest& request, std::string passwordHash, int64_t nowMs) {
  StoredLobby lobby;
  api::LobbyRecord& r = lobby.record;
  r.id = id;
  r.name = request.name;
  r.lobbyCode = code;
  r.maxPlayers = request.maxPlayers;
  r.hostId = playerId;
  r.isPrivate = request.isPrivate;
  // Read before the hash is moved into the lobby further down.
  r.hasPassword = !passwordHash.empty();
  r.lastUpdated = MomentOf(nowMs);
  r.version = 1;
  r.data = request.data;
  r.players.push_back(NewMember(playerId, request.player.data, nowMs));
  CountSlots(lobby);
  lobby.passwordHash = std::move(passwordHash);
  lobby.lastHeartbeatMs = nowMs;
  return lobby;
}

// The pointer leads into the players vector, so adding or removing a member can invalidate it.
const api::PlayerRecord* FindMember(const api::LobbyRecord& lobby, std::string_view playerId) {
  auto at = std::find_if(lobby.players.begin(), lobby.players.end(),
                         [&](const api::PlayerRecord& p) { return p.id == playerId; });
  return at == lobby.players.end() ? nullptr : &*at;
}

// Privacy and inactivity are not looked at here, so a private lobby can still be joined by its id
// or code; IsOpen is what hides it.
std::optional<api::Error> JoinRefusal(const StoredLobby& lobby) {
  if (lobby.record.isLocked) return api::Error{api::ErrorCode::LobbyLocked, "the lobby is locked"};
  if (lobby.record.availableSlots <= 0) return api::Error{api::ErrorCode::LobbyFull, "the lobby is full"};
  return std::nullopt;
}

// Does not look for an existing member of the same id; the caller has to rule that out first.
void AddMember(StoredLobby& lobby, const std::string& playerId, const api::PlayerData& data, int64_t nowMs) {
  lobby.record.players.push_back(NewMember(playerId, data, nowMs));
  CountSlots(lobby);
}

void RemoveMember(StoredLobby& lobby, std::string_view playerId, int64_t nowMs) {
  std::erase_if(lobby.record.players, [&](const api::PlayerRecord& p) { return p.id == playerId; });
  CountSlots(lobby);
  if (lobby.record.hostId != playerId || lobby.record.players.empty()) return;
  // Members are kept in the order they joined, so the first is the oldest.
  lobby.record.hostId = lobby.record.players.front().id;
  lobby.lastHeartbeatMs = nowMs;
}

bool IsInactive(const StoredLobby& lobby, int64_t nowMs, const LobbySettings& settings) {
  // With 30'000 ms, a heartbeat exactly that old still counts as active; one 30'001 ms old does
  // not.
  return nowMs - lobby.lastHeartbeatMs > settings.inactiveAfterMs;
}

bool IsPastDeletion(const StoredLobby& lobby, int64_t nowMs, const LobbySettings& settings) {
  // Both spans count from the last heartbeat: 30'000 + 3'600'000 means deletion after more than
  // 3'630'000 ms of silence.
  return nowMs - lobby.lastHeartbeatMs > settings.inactiveAfterMs + settings.deleteAfterInactiveMs;
}

bool IsOpen(const StoredLobby& lobby, int64_t nowMs, const LobbySettings& settings) {
  const api::LobbyRecord& r = lobby.record;
  return !r.isLocked && !r.isPrivate && r.availableSlots > 0 && !IsInactive(lobby, nowMs, settings);
}

std::optional<double> FieldValue(const api::LobbyRecord& lobby, api::FilterField field) {
  if (field == api::FilterField::AvailableSlots) return lobby.availableSlots;
  const auto slot = static_cast<api::IndexSlot>(static_cast<int>(field));
  for (const auto& [key, value] : lobby.data) {
    // An entry without an index never equals a slot. CheckLobbyData allows one holder per slot, so
    // the first match is the answer.
    if (value.index == slot) return AsNumber(value.value);
  }
  return std::nullopt;
}

bool MatchesFilters(const api::LobbyRecord& lobby, const std::vector<api::Filter>& filters) {
  // Filters are joined by AND, and an empty list matches every lobby. An unset slot fails even a
  // NE filter.
  return std::all_of(filters.begin(), filters.end(), [&](const api::Filter& filter) {
    std::optional<double> have = FieldValue(lobby, filter.field);
    std::optional<double> want = AsNumber(filter.value);
    // A lobby without the slot matches nothing that names it.
    return have && want && Compare(*have, filter.op, *want);
  });
}

api::LobbyRecord ForOutsiders(const api::LobbyRecord& lobby) {
  api::LobbyRecord view = api::ForNonMembers(lobby);
  view.lobbyCode.clear();
  for (api::PlayerRecord& player : view.players) {
    player.connectionInfo.clear();
    player.allocationId.clear();
  }
  return view;
}

std::optional<api::Error> ApplyLobbyUpdate(StoredLobby& lobby, const api::UpdateLobbyRequest& request,
                                           const std::optional<std::string>& newHash) {
  api::LobbyRecord& r = lobby.record;
  if (auto error = Merge(r.data, request.data)) return error;
  // Checked on the merged data, not the patch: a new key may clash with a slot already held, while
  // a patch that moves a slot from one key to another passes.
  if (auto error = CheckLobbyData(r.data)) return error;
  if (request.isLocked) r.isLocked = *request.isLocked;
  if (request.name) r.name = *request.name;
  if (request.isPrivate) r.isPrivate = *request.isPrivate;
  if (request.maxPlayers) {
    // Equal is allowed and leaves no free slot: 3 members accept maxPlayers 3 but not 2.
    if (static_cast<std::size_t>(*request.maxPlayers) < r.players.size()) {
      return Invalid("maxPlayers: below the " + std::to_string(r.players.size()) + " members");
    }
    r.maxPlayers = *request.maxPlayers;
    CountSlots(lobby);
  }
  if (request.password) {
    // An empty password removes the current one. For any other the caller must supply newHash,
    // since without it the hash becomes empty too.
    lobby.passwordHash = request.password->empty() ? std::string() : newHash.value_or(std::string());
    r.hasPassword = !lobby.passwordHash.empty();
  }
  return std::nullopt;
}

std::optional<api::Error> ApplyPlayerUpdate(api::PlayerRecord& player, const api::UpdatePlayerRequest& request,
                                            int64_t nowMs) {
  api::PlayerRecord before = player;
  if (auto error = Merge(player.data, request.data)) return error;
  if (request.allocationId) player.allocationId = *request.allocationId;
  if (request.connectionInfo) player.connectionInfo = *request.connectionInfo;
  // The time moves only on a real difference, so an update that repeats the current values leaves
  // the record equal and Stamp reports no change.
  if (player != before) player.lastUpdated = MomentOf(nowMs);
  return std::nullopt;
}

std::optional<api::LobbyChange> Stamp(StoredLobby& lobby, const StoredLobby& before, int64_t nowMs) {
  // Replacing one password by another leaves hasPassword true and the record equal, so the hash is
  // compared as well. A heartbeat alone does not count as a change.
  if (lobby.record == before.record && lobby.passwordHash == before.passwordHash) return std::nullopt;
  lobby.record.lastUpdated = MomentOf(nowMs);
  // Set before Diff, so the change set is made from the record with its new version; 7 becomes 8.
  lobby.record.version = before.record.version + 1;
  return api::Diff(before.record, lobby.record);
}

}  // namespace services::server::lobby
