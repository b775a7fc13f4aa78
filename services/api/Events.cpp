/*
 * Computes what changed between two states of a lobby, carries that change as JSON, and replays it
 * on another copy of the lobby. Diff and Apply are two halves of one contract: the order in which
 * Apply takes the sections decides which list each index in Diff refers to. On the wire, ToJson
 * leaves out what is empty and ReadFields lets those parts be absent, so a change survives the
 * trip. ReadLobbyEvent picks the record type by the event's name, and EventNameOf goes the other
 * way. A new field in a change needs a place in Diff, Apply, ReadFields and ToJson alike.
 */
#include "services/api/Events.h"

#include <algorithm>
#include <unordered_map>

#include "services/api/Limits.h"

namespace services::api {

namespace {

constexpr int kLastIndex = kMaxPlayers - 1;
const auto kMaxMembers = static_cast<std::size_t>(kMaxPlayers);

// Equal values leave the slot empty, which is how Apply and ToJson know that the field did not
// move.
template <class T>
void Compare(std::optional<FieldChange<T>>& slot, const T& before, const T& after) {
  if (before != after) slot = FieldChange<T>{before, after};
}

// From {a:1, b:2} to {b:3, c:4} this gives added c:4, changed b:3 and removed a. Old values are
// not kept, so ApplyData can check only whether a key is there.
template <class V>
DataChanges<V> DiffData(const std::map<std::string, V>& before, const std::map<std::string, V>& after) {
  DataChanges<V> changes;
  for (const auto& [key, value] : after) {
    auto old = before.find(key);
    if (old == before.end()) changes.added.emplace(key, value);
    else if (old->second != value) changes.changed.emplace(key, value);
  }
  for (const auto& [key, value] : before) {
    if (!after.contains(key)) changes.removed.push_back(key);
  }
  return changes;
}

// Strict on purpose: removing or changing a key that is absent, or adding one that is present,
// means the map is not the one the change was made from. On false the map may be half changed, so
// pass a copy that can be thrown away.
template <class V>
bool ApplyData(std::map<std::string, V>& data, const DataChanges<V>& changes) {
  for (const std::string& key : changes.removed) {
    if (data.erase(key) == 0) return false;
  }
  for (const auto& [key, value] : changes.changed) {
    auto at = data.find(key);
    if (at == data.end()) return false;
    at->second = value;
  }
  for (const auto& [key, value] : changes.added) {
    if (!data.emplace(key, value).second) return false;
  }
  return true;
}

template <class T>
bool ApplyField(T& field, const std::optional<FieldChange<T>>& change) {
  if (!change) return true;
  // The old value serves as a check that both sides started from the same state.
  if (field != change->before) return false;
  field = change->after;
  return true;
}

// The sign is tested first, because a negative index cast to size_t would become a huge number.
bool Fits(const std::vector<PlayerRecord>& players, int index) {
  return index >= 0 && static_cast<std::size_t>(index) < players.size();
}

template <class T>
void PutUnlessEmpty(Json& out, const char* name, const T& value) {
  if (!value.empty()) out[name] = WireValue(value);
}

}  // namespace

LobbyChange Diff(const LobbyRecord& before, const LobbyRecord& after) {
  LobbyChange change;
  change.version = after.version;
  LobbyFieldChanges& fields = change.lobby;
  Compare(fields.name, before.name, after.name);
  Compare(fields.hostId, before.hostId, after.hostId);
  Compare(fields.isPrivate, before.isPrivate, after.isPrivate);
  Compare(fields.isLocked, before.isLocked, after.isLocked);
  Compare(fields.hasPassword, before.hasPassword, after.hasPassword);
  Compare(fields.availableSlots, before.availableSlots, after.availableSlots);
  Compare(fields.maxPlayers, before.maxPlayers, after.maxPlayers);
  Compare(fields.lastUpdated, before.lastUpdated, after.lastUpdated);
  change.data = DiffData(before.data, after.data);

  // Members who stay keep their order; match them by id, in order, from the first.
  std::unordered_map<std::string, std::size_t> afterIndex;
  // Runs from the back so that, if an id occurs twice, its lowest index is written last and wins.
  for (std::size_t j = after.players.size(); j-- > 0;) afterIndex[after.players[j].id] = j;
  // For each old member, its index in `after` if it stayed; `kept` marks the same pairs from the
  // side of `after`.
  std::vector<std::optional<std::size_t>> stayed(before.players.size());
  std::vector<bool> kept(after.players.size(), false);
  std::optional<std::size_t> last;
  for (std::size_t i = 0; i < before.players.size(); ++i) {
    auto found = afterIndex.find(before.players[i].id);
    if (found == afterIndex.end()) continue;
    const std::size_t j = found->second;
    // Matches must move forward through `after`, since removals and insertions cannot reorder
    // those who stay. From A B C to B A C, A matches 1, B at 0 is behind it and is skipped, and C
    // matches 2. B then leaves from index 1 and joins at index 0. A different join time means the
    // same id came back as a new member.
    if ((last && j <= *last) || kept[j] || before.players[i].joined != after.players[j].joined) continue;
    stayed[i] = j;
    kept[j] = true;
    last = j;
  }
  // Highest first, so each index is also the member's place in `before`.
  for (std::size_t i = before.players.size(); i-- > 0;) {
    if (!stayed[i]) change.playersLeft.push_back(static_cast<int>(i));
  }
  for (std::size_t j = 0; j < after.players.size(); ++j) {
    // Ascending order lets each insertion land at its final index, as everyone before it is
    // already in place.
    if (!kept[j]) change.playersJoined.push_back({static_cast<int>(j), after.players[j]});
  }
  for (std::size_t i = 0; i < before.players.size(); ++i) {
    if (!stayed[i]) continue;
    const PlayerRecord& old = before.players[i];
    const PlayerRecord& now = after.players[*stayed[i]];
    // The index in `after`, not in `before`, because Apply reaches member data once the list has
    // its final shape. Members who just joined need no entry here: their whole record travels in
    // playersJoined.
    const int index = static_cast<int>(*stayed[i]);
    const std::optional<Timestamp> moved =
        old.lastUpdated != now.lastUpdated ? std::optional(now.lastUpdated) : std::nullopt;
    PlayerDataChange data{index, DiffData(old.data, now.data), moved};
    const bool dataMoved = !data.data.empty();
    const bool connectionMoved = old.connectionInfo != now.connectionInfo || old.allocationId != now.allocationId;
    // The new values are sent whole, without the old ones, so Apply overwrites them unchecked. If
    // data moved as well, both entries carry the same time and writing it twice does no harm.
    if (connectionMoved) change.connectionInfo.push_back({index, now.connectionInfo, now.allocationId, moved});
    // A member whose time alone moved still needs it carried; the data entry carries it empty.
    if (dataMoved || (moved && !connectionMoved)) change.playerData.push_back(std::move(data));
  }
  return change;
}

// Comparing with a default change at the same version covers fields added to LobbyChange later,
// and a change marked deleted is not empty.
bool IsEmpty(const LobbyChange& change) {
  LobbyChange nothing;
  nothing.version = change.version;
  return change == nothing;
}

bool Apply(LobbyRecord& lobby, const LobbyChange& change) {
  // All steps work on a copy, so each early return leaves the caller's lobby as it was.
  LobbyRecord next = lobby;
  // The version is taken as given and not compared with the one held.
  next.version = change.version;
  const LobbyFieldChanges& fields = change.lobby;
  const bool fit =
      ApplyField(next.name, fields.name) && ApplyField(next.hostId, fields.hostId) &&
      ApplyField(next.isPrivate, fields.isPrivate) && ApplyField(next.isLocked, fields.isLocked) &&
      ApplyField(next.hasPassword, fields.hasPassword) && ApplyField(next.availableSlots, fields.availableSlots) &&
      ApplyField(next.maxPlayers, fields.maxPlayers) && ApplyField(next.lastUpdated, fields.lastUpdated) &&
      ApplyData(next.data, change.data);
  if (!fit) return false;
  for (int index : change.playersLeft) {
    // Checked against the list as it shrinks. Diff sends the highest index first, so removing 3
    // and then 1 from four members hits the intended two.
    if (!Fits(next.players, index)) return false;
    next.players.erase(next.players.begin() + index);
  }
  for (const PlayerJoined& joined : change.playersJoined) {
    // An index equal to the size is allowed and appends: with two members present, 2 is valid and
    // 3 is not.
    if (joined.index < 0 || static_cast<std::size_t>(joined.index) > next.players.size()) return false;
    next.players.insert(next.players.begin() + joined.index, joined.player);
  }
  for (const PlayerDataChange& data : change.playerData) {
    if (!Fits(next.players, data.index)) return false;
    PlayerRecord& player = next.players[static_cast<std::size_t>(data.index)];
    if (!ApplyData(player.data, data.data)) return false;
    if (data.lastUpdated) player.lastUpdated = *data.lastUpdated;
  }
  for (const ConnectionInfoChange& connection : change.connectionInfo) {
    if (!Fits(next.players, connection.index)) return false;
    PlayerRecord& player = next.players[static_cast<std::size_t>(connection.index)];
    player.connectionInfo = connection.connectionInfo;
    player.allocationId = connection.allocationId;
    if (connection.lastUpdated) player.lastUpdated = *connection.lastUpdated;
  }
  // The one place where the caller's lobby changes, reached after every section has fitted.
  lobby = std::move(next);
  return true;
}

// ---- The wire

void ReadFields(FieldReader& r, LobbyFieldChanges& out) {
  // These are optional, so an absent field reads as unchanged. The rules given here bind the old
  // value as well as the new one.
  r.Field("name", out.name, rules::kLobbyName);
  r.Field("hostId", out.hostId, rules::kId);
  r.Field("isPrivate", out.isPrivate);
  r.Field("isLocked", out.isLocked);
  r.Field("hasPassword", out.hasPassword);
  r.Field("availableSlots", out.availableSlots, 0, kMaxPlayers);
  r.Field("maxPlayers", out.maxPlayers, kMinPlayers, kMaxPlayers);
  r.Field("lastUpdated", out.lastUpdated);
}

Json ToJson(const LobbyFieldChanges& in) {
  Json out = Json::object();
  auto put = [&out](const char* name, const auto& change) {
    if (change) out[name] = ToJson(*change);
  };
  put("name", in.name);
  put("hostId", in.hostId);
  put("isPrivate", in.isPrivate);
  put("isLocked", in.isLocked);
  put("hasPassword", in.hasPassword);
  put("availableSlots", in.availableSlots);
  put("maxPlayers", in.maxPlayers);
  put("lastUpdated", in.lastUpdated);
  return out;
}

void ReadFields(FieldReader& r, PlayerJoined& out) {
  // This bounds the index by the largest possible lobby; whether it fits the actual list is for
  // Apply to check.
  r.Field("index", out.index, 0, kLastIndex);
  r.Field("player", out.player);
}

Json ToJson(const PlayerJoined& in) { return {{"index", in.index}, {"player", ToJson(in.player)}}; }

void ReadFields(FieldReader& r, PlayerDataChange& out) {
  r.Field("index", out.index, 0, kLastIndex);
  r.FieldOr("data", out.data);
  r.Field("lastUpdated", out.lastUpdated);
}

Json ToJson(const PlayerDataChange& in) {
  // The data is written even when empty, as an entry may exist only to carry a new time.
  Json out = {{"index", in.index}, {"data", ToJson(in.data)}};
  if (in.lastUpdated) out["lastUpdated"] = WireValue(*in.lastUpdated);
  return out;
}

void ReadFields(FieldReader& r, ConnectionInfoChange& out) {
  r.Field("index", out.index, 0, kLastIndex);
  r.Field("connectionInfo", out.connectionInfo, rules::kConnectionInfo);
  r.Field("allocationId", out.allocationId, rules::kIdOrNone);
  r.Field("lastUpdated", out.lastUpdated);
}

Json ToJson(const ConnectionInfoChange& in) {
  Json out = {{"index", in.index}, {"connectionInfo", in.connectionInfo}, {"allocationId", in.allocationId}};
  if (in.lastUpdated) out["lastUpdated"] = WireValue(*in.lastUpdated);
  return out;
}

void ReadFields(FieldReader& r, LobbyChange& out) {
  // The version is the one field that must be present; the others keep their defaults when absent,
  // matching what ToJson leaves out.
  r.Field("version", out.version, 0, kMaxVersion);
  r.FieldOr("lobby", out.lobby);
  r.FieldOr("data", out.data);
  r.FieldOr("playersJoined", out.playersJoined, kMaxMembers);
  // kMaxMembers caps the count, and the two numbers after it bound each index.
  r.FieldOr("playersLeft", out.playersLeft, kMaxMembers, 0, kLastIndex);
  r.FieldOr("playerData", out.playerData, kMaxMembers);
  r.FieldOr("connectionInfo", out.connectionInfo, kMaxMembers);
  r.FieldOr("deleted", out.deleted);
}

// Sections with nothing in them are left out, so an event holds what changed and little else.
Json ToJson(const LobbyChange& in) {
  Json out = {{"version", in.version}};
  Json lobby = ToJson(in.lobby);
  // An empty object here means that no field of the lobby moved.
  if (!lobby.empty()) out["lobby"] = std::move(lobby);
  if (!in.data.empty()) out["data"] = ToJson(in.data);
  PutUnlessEmpty(out, "playersJoined", in.playersJoined);
  PutUnlessEmpty(out, "playersLeft", in.playersLeft);
  PutUnlessEmpty(out, "playerData", in.playerData);
  PutUnlessEmpty(out, "connectionInfo", in.connectionInfo);
  if (in.deleted) out["deleted"] = true;
  return out;
}

void ReadFields(FieldReader& r, KickedEvent& out) {
  r.Field("lobbyId", out.lobbyId, rules::kId);
  r.Field("version", out.version, 0, kMaxVersion);
}

Json ToJson(const KickedEvent& in) { return {{"lobbyId", in.lobbyId}, {"version", in.version}}; }

void ReadFields(FieldReader& r, ResyncEvent& out) { r.Field("version", out.version, 0, kMaxVersion); }

Json ToJson(const ResyncEvent& in) { return {{"version", in.version}}; }

Json ToJson(const LobbyEvent& in) {
  return std::visit([](const auto& event) { return ToJson(event); }, in);
}

std::string_view EventNameOf(const LobbyEvent& event) {
  if (std::holds_alternative<KickedEvent>(event)) return kKickedEvent;
  if (std::holds_alternative<ResyncEvent>(event)) return kResyncEvent;
  // What remains is a LobbyChange. A new alternative in LobbyEvent needs its own test above, or it
  // would go out under this name.
  return kLobbyChangedEvent;
}

namespace {

// Wraps a parsed record in the variant; a parse error passes through with its own code and
// message.
template <class T>
Result<LobbyEvent> ReadAs(std::string_view data) {
  Result<T> read = ParseRecord<T>(data);
  if (!read) return read.error();
  return LobbyEvent{std::move(read).value()};
}

}  // namespace

// The name alone selects the type, and the data is then held to that type's fields.
Result<LobbyEvent> ReadLobbyEvent(std::string_view eventName, std::string_view data) {
  if (eventName == kLobbyChangedEvent) return ReadAs<LobbyChange>(data);
  if (eventName == kKickedEvent) return ReadAs<KickedEvent>(data);
  if (eventName == kResyncEvent) return ReadAs<ResyncEvent>(data);
  // The name is cut to 64 bytes so that a long one cannot swell the message.
  return Error{ErrorCode::BadResponse, "an event of unknown kind \"" + std::string(eventName.substr(0, 64)) + "\""};
}

}  // namespace services::api
