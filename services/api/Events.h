#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "services/api/FieldReader.h"
#include "services/api/Records.h"
#include "services/api/Result.h"
#include "services/api/Wire.h"

// The lobby event stream, GET /v1/lobbies/{id}/events: each change of a lobby raises its version
// by one and goes out as one event, named kLobbyChangedEvent, whose id is the new version and
// whose data is the change set below.
namespace services::api {

inline constexpr std::string_view kLobbyChangedEvent = "lobby-changed";
// To the removed player only; the stream ends after it.
inline constexpr std::string_view kKickedEvent = "kicked";
// A resume from a version the server no longer keeps: fetch the lobby again.
inline constexpr std::string_view kResyncEvent = "resync";

// One field's move, {"old": ..., "new": ...}.
template <class T>
struct FieldChange {
  T before{};
  T after{};
  bool operator==(const FieldChange&) const = default;
};

// The lobby's own fields that changed, and only those. Its id and code never change.
struct LobbyFieldChanges {
  std::optional<FieldChange<std::string>> name;
  std::optional<FieldChange<std::string>> hostId;
  std::optional<FieldChange<bool>> isPrivate;
  std::optional<FieldChange<bool>> isLocked;
  std::optional<FieldChange<bool>> hasPassword;
  std::optional<FieldChange<int>> availableSlots;
  std::optional<FieldChange<int>> maxPlayers;
  std::optional<FieldChange<Timestamp>> lastUpdated;
  bool operator==(const LobbyFieldChanges&) const = default;
};

// A data map's move: keys added or changed with their new values, and keys removed.
template <class V>
struct DataChanges {
  std::map<std::string, V> added;
  std::map<std::string, V> changed;
  std::vector<std::string> removed;
  bool empty() const { return added.empty() && changed.empty() && removed.empty(); }
  bool operator==(const DataChanges&) const = default;
};

struct PlayerJoined {
  int index = 0;
  PlayerRecord player;
  bool operator==(const PlayerJoined&) const = default;
};

// A member's data, by its index in the list of members.
struct PlayerDataChange {
  int index = 0;
  DataChanges<PlayerDataValue> data;
  std::optional<Timestamp> lastUpdated;  // the member's, when it moved
  bool operator==(const PlayerDataChange&) const = default;
};

// A member's new connection info and allocation id.
struct ConnectionInfoChange {
  int index = 0;
  std::string connectionInfo;
  std::string allocationId;
  std::optional<Timestamp> lastUpdated;
  bool operator==(const ConnectionInfoChange&) const = default;
};

// One change set. Applied in this order: the lobby's fields and data; players left, one index at
// a time in the list as it stands after the removals before it; players joined, each inserted at
// its index in ascending order; then member data and connection info by index in the final list.
struct LobbyChange {
  std::uint64_t version = 0;
  LobbyFieldChanges lobby;
  DataChanges<LobbyDataValue> data;
  std::vector<PlayerJoined> playersJoined;
  std::vector<int> playersLeft;
  std::vector<PlayerDataChange> playerData;
  std::vector<ConnectionInfoChange> connectionInfo;
  bool deleted = false;  // the last event of a lobby; nothing else is set with it
  bool operator==(const LobbyChange&) const = default;
};

struct KickedEvent {
  std::string lobbyId;
  std::uint64_t version = 0;
  bool operator==(const KickedEvent&) const = default;
};

struct ResyncEvent {
  std::uint64_t version = 0;  // the lobby's version now
  bool operator==(const ResyncEvent&) const = default;
};

using LobbyEvent = std::variant<LobbyChange, KickedEvent, ResyncEvent>;

// The change set that turns `before` into `after`, at after's version. Members keep the order
// they joined in; a member whose place among the others moved, or who joined again, counts as
// leaving and joining.
LobbyChange Diff(const LobbyRecord& before, const LobbyRecord& after);
// True when nothing but the version would change.
bool IsEmpty(const LobbyChange& change);
// A mirror's update. False, with `lobby` untouched, when the change does not fit it (an old value
// that differs, a key or index that is not there): the mirror has lost sync and should fetch the
// lobby again. A deleted lobby only takes the version; the mirror drops it.
bool Apply(LobbyRecord& lobby, const LobbyChange& change);

// The event named `eventName` with `data` as its text, as the stream sends it.
Result<LobbyEvent> ReadLobbyEvent(std::string_view eventName, std::string_view data);
std::string_view EventNameOf(const LobbyEvent& event);

template <class T, class... Rules>
void ReadFields(FieldReader& r, FieldChange<T>& out, const Rules&... rules) {
  r.Field("old", out.before, rules...);
  r.Field("new", out.after, rules...);
}

template <class T>
Json ToJson(const FieldChange<T>& in) {
  return {{"old", WireValue(in.before)}, {"new", WireValue(in.after)}};
}

template <class V>
void ReadFields(FieldReader& r, DataChanges<V>& out) {
  r.FieldOr("added", out.added, rules::kDataMap);
  r.FieldOr("changed", out.changed, rules::kDataMap);
  r.FieldOr("removed", out.removed, kMaxDataEntries, rules::kDataKey);
}

template <class V>
Json ToJson(const DataChanges<V>& in) {
  Json out = Json::object();
  if (!in.added.empty()) out["added"] = WireValue(in.added);
  if (!in.changed.empty()) out["changed"] = WireValue(in.changed);
  if (!in.removed.empty()) out["removed"] = WireValue(in.removed);
  return out;
}

void ReadFields(FieldReader& r, LobbyFieldChanges& out);
void ReadFields(FieldReader& r, PlayerJoined& out);
void ReadFields(FieldReader& r, PlayerDataChange& out);
void ReadFields(FieldReader& r, ConnectionInfoChange& out);
void ReadFields(FieldReader& r, LobbyChange& out);
void ReadFields(FieldReader& r, KickedEvent& out);
void ReadFields(FieldReader& r, ResyncEvent& out);

Json ToJson(const LobbyFieldChanges& in);
Json ToJson(const PlayerJoined& in);
Json ToJson(const PlayerDataChange& in);
Json ToJson(const ConnectionInfoChange& in);
Json ToJson(const LobbyChange& in);
Json ToJson(const KickedEvent& in);
Json ToJson(const ResyncEvent& in);
Json ToJson(const LobbyEvent& in);

}  // namespace services::api
