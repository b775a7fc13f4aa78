/*
 * Converts the API's records to and from JSON, with a ReadFields and a ToJson for each that must
 * agree on field names and shapes. A reader hands the FieldReader a field's name, its target and,
 * where one applies, a bound or text rule, and the FieldReader does the checking; a writer builds
 * the object without checking bounds. Nested records are written through ToJson or WireValue, and
 * values that may be absent through PutOptional. ForNonMembers works one step earlier, trimming a
 * lobby before it is written, and IsIpv4 adds a check that a text rule cannot express.
 */
#include "services/api/Records.h"

#include <algorithm>

namespace services::api {

namespace {

// Optional fields are left out when empty rather than written as null.
template <class T>
void PutOptional(Json& out, const char* name, const std::optional<T>& value) {
  // Empty means the optional holds no value. One holding "" or false is still written, which
  // updates depend on: a password of "" removes the password, and isLocked false must reach the
  // server.
  if (value) out[name] = WireValue(*value);
}

}  // namespace

bool IsIpv4(std::string_view text) {
  int parts = 0;
  std::size_t at = 0;
  while (parts < 4) {
    std::size_t digits = 0;
    int value = 0;
    // Taking a fourth digit is enough to show that a part is too long, and stopping there keeps
    // value at 9999 or less, so a long run of digits cannot overflow it.
    while (at + digits < text.size() && text[at + digits] >= '0' && text[at + digits] <= '9' && digits < 4) {
      value = value * 10 + (text[at + digits] - '0');
      ++digits;
    }
    // at still points to the part's first digit here, so "0" passes and "01" does not. Zero digits
    // covers an empty part, as in "1..2.3", and also text that has run out.
    if (digits == 0 || digits > 3 || value > 255 || (digits > 1 && text[at] == '0')) return false;
    at += digits;
    ++parts;
    if (parts < 4) {
      if (at >= text.size() || text[at] != '.') return false;
      ++at;
    }
  }
  // Refuses anything after the fourth part: "1.2.3.4." stops at 7 of 8 characters.
  return at == text.size();
}

// Filters a copy, so the caller's full record stays as it was. Data entries are all that is
// dropped; other fields, lobbyCode and connectionInfo among them, come through unchanged.
LobbyRecord ForNonMembers(const LobbyRecord& lobby) {
  LobbyRecord view = lobby;
  std::erase_if(view.data, [](const auto& entry) { return entry.second.visibility == Visibility::Member; });
  // Visibility is set per entry, so a player may lose some entries and keep others. One left with
  // no data stays in the list, and the player count still holds.
  for (PlayerRecord& player : view.players) {
    std::erase_if(player.data, [](const auto& entry) { return entry.second.visibility == Visibility::Member; });
  }
  return view;
}

// ---- Sign-in

void ReadFields(FieldReader& r, SignInRequest& out) {
  r.Field("profile", out.profile, rules::kProfileName);
  r.Field("sessionToken", out.sessionToken, rules::kSessionToken);
}

Json ToJson(const SignInRequest& in) {
  Json out = {{"profile", in.profile}};
  PutOptional(out, "sessionToken", in.sessionToken);
  return out;
}

void ReadFields(FieldReader& r, SignInResponse& out) {
  r.Field("playerId", out.playerId, rules::kId);
  r.Field("sessionToken", out.sessionToken, rules::kSessionToken);
  // Zero is out of range although it is the record's default, so a response has to state a real
  // lifetime, from one second to 366 days (31,622,400 seconds).
  r.Field("expiresIn", out.expiresIn, 1, kMaxExpiresInSeconds);
}

Json ToJson(const SignInResponse& in) {
  return {{"playerId", in.playerId}, {"sessionToken", in.sessionToken}, {"expiresIn", in.expiresIn}};
}

// ---- Data values

void ReadFields(FieldReader& r, LobbyDataValue& out) {
  r.Field("value", out.value, rules::kDataValue);
  r.Field("visibility", out.visibility);
  r.Field("index", out.index);
}

Json ToJson(const LobbyDataValue& in) {
  Json out = {{"value", in.value}, {"visibility", WireValue(in.visibility)}};
  // A value that sits in no index slot is written without the key.
  PutOptional(out, "index", in.index);
  return out;
}

void ReadFields(FieldReader& r, PlayerDataValue& out) {
  r.Field("value", out.value, rules::kDataValue);
  r.Field("visibility", out.visibility);
}

Json ToJson(const PlayerDataValue& in) {
  return {{"value", in.value}, {"visibility", WireValue(in.visibility)}};
}

// ---- Lobby records

void ReadFields(FieldReader& r, PlayerRecord& out) {
  r.Field("id", out.id, rules::kId);
  r.Field("data", out.data, rules::kDataMap);
  // ToJson writes this string even when it is "", so the rule has to admit that; kId would refuse
  // a player who has no allocation yet.
  r.Field("allocationId", out.allocationId, rules::kIdOrNone);
  r.Field("connectionInfo", out.connectionInfo, rules::kConnectionInfo);
  r.Field("joined", out.joined);
  r.Field("lastUpdated", out.lastUpdated);
}

Json ToJson(const PlayerRecord& in) {
  return {{"id", in.id},
          {"data", WireValue(in.data)},
          {"allocationId", in.allocationId},
          {"connectionInfo", in.connectionInfo},
          {"joined", WireValue(in.joined)},
          {"lastUpdated", WireValue(in.lastUpdated)}};
}

void ReadFields(FieldReader& r, LobbyRecord& out) {
  r.Field("id", out.id, rules::kId);
  r.Field("name", out.name, rules::kLobbyName);
  r.Field("lobbyCode", out.lobbyCode, rules::kCodeOrNone);
  // Must be read before availableSlots and players, whose limits are taken from it: with
  // maxPlayers 4, availableSlots may be 0 to 4 and the list may hold up to 4 players.
  r.Field("maxPlayers", out.maxPlayers, kMinPlayers, kMaxPlayers);
  r.Field("availableSlots", out.availableSlots, 0, out.maxPlayers);
  r.Field("hostId", out.hostId, rules::kId);
  r.Field("isPrivate", out.isPrivate);
  r.Field("hasPassword", out.hasPassword);
  r.Field("isLocked", out.isLocked);
  r.Field("lastUpdated", out.lastUpdated);
  r.Field("version", out.version, 0, kMaxVersion);
  r.Field("data", out.data, rules::kDataMap);
  r.Field("players", out.players, static_cast<std::size_t>(out.maxPlayers));
}

Json ToJson(const LobbyRecord& in) {
  return {{"id", in.id},
          {"name", in.name},
          {"lobbyCode", in.lobbyCode},
          {"maxPlayers", in.maxPlayers},
          {"availableSlots", in.availableSlots},
          {"hostId", in.hostId},
          {"isPrivate", in.isPrivate},
          {"hasPassword", in.hasPassword},
          {"isLocked", in.isLocked},
          {"lastUpdated", WireValue(in.lastUpdated)},
          {"version", in.version},
          {"data", WireValue(in.data)},
          {"players", WireValue(in.players)}};
}

// ---- Queries and joins

void ReadFields(FieldReader& r, Filter& out) {
  r.Field("field", out.field);
  r.Field("op", out.op);
  // The value is text whichever field is chosen, so a filter on availableSlots carries "3" and not
  // the number 3.
  r.Field("value", out.value, rules::kFilterValue);
}

Json ToJson(const Filter& in) {
  return {{"field", WireValue(in.field)}, {"op", WireValue(in.op)}, {"value", in.value}};
}

void ReadFields(FieldReader& r, QueryOrder& out) {
  r.Field("field", out.field);
  r.FieldOr("descending", out.descending);
}

Json ToJson(const QueryOrder& in) { return {{"field", WireValue(in.field)}, {"descending", in.descending}}; }

void ReadFields(FieldReader& r, JoiningPlayer& out) { r.FieldOr("data", out.data, rules::kDataMap); }

Json ToJson(const JoiningPlayer& in) { return {{"data", WireValue(in.data)}}; }

void ReadFields(FieldReader& r, CreateLobbyRequest& out) {
  r.Field("name", out.name, rules::kLobbyName);
  r.Field("maxPlayers", out.maxPlayers, kMinPlayers, kMaxPlayers);
  r.FieldOr("isPrivate", out.isPrivate);
  // Leaving the password out makes a lobby without one. Unlike in an update, "" is not a way to
  // say that here.
  r.Field("password", out.password, rules::kPassword);
  r.FieldOr("data", out.data, rules::kDataMap);
  r.FieldOr("player", out.player);
}

Json ToJson(const CreateLobbyRequest& in) {
  Json out = {{"name", in.name}, {"maxPlayers", in.maxPlayers}, {"isPrivate", in.isPrivate}};
  PutOptional(out, "password", in.password);
  out["data"] = WireValue(in.data);
  out["player"] = ToJson(in.player);
  return out;
}

void ReadFields(FieldReader& r, JoinLobbyRequest& out) {
  r.Field("password", out.password, rules::kPassword);
  r.FieldOr("player", out.player);
}

Json ToJson(const JoinLobbyRequest& in) {
  Json out = Json::object();
  PutOptional(out, "password", in.password);
  out["player"] = ToJson(in.player);
  return out;
}

void ReadFields(FieldReader& r, JoinByCodeRequest& out) {
  // Here the code is what finds the lobby, so the rule wants all six characters, where LobbyRecord
  // also accepts "".
  r.Field("code", out.code, rules::kCode);
  r.Field("password", out.password, rules::kPassword);
  r.FieldOr("player", out.player);
}

Json ToJson(const JoinByCodeRequest& in) {
  Json out = {{"code", in.code}};
  PutOptional(out, "password", in.password);
  out["player"] = ToJson(in.player);
  return out;
}

void ReadFields(FieldReader& r, QuickJoinRequest& out) {
  r.FieldOr("filters", out.filters, kMaxFilters);
  r.FieldOr("player", out.player);
}

Json ToJson(const QuickJoinRequest& in) {
  return {{"filters", WireValue(in.filters)}, {"player", ToJson(in.player)}};
}

void ReadFields(FieldReader& r, QueryRequest& out) {
  r.Field("count", out.count, kMinQueryCount, kMaxQueryCount);
  r.FieldOr("filters", out.filters, kMaxFilters);
  r.Field("order", out.order);
}

Json ToJson(const QueryRequest& in) {
  Json out = {{"count", in.count}, {"filters", WireValue(in.filters)}};
  // Count and filters are written even at their defaults, an empty filter list included; order
  // appears only when the caller chose one.
  PutOptional(out, "order", in.order);
  return out;
}

void ReadFields(FieldReader& r, QueryResponse& out) {
  // The limit equals the largest count a query may ask for, so a full answer still fits. Raising
  // one without the other would break that.
  r.Field("results", out.results, static_cast<std::size_t>(kMaxQueryCount));
}

Json ToJson(const QueryResponse& in) { return {{"results", WireValue(in.results)}}; }

// ---- Updates

void ReadFields(FieldReader& r, UpdateLobbyRequest& out) {
  r.FieldOr("data", out.data, rules::kDataMap);
  r.Field("isLocked", out.isLocked);
  r.Field("name", out.name, rules::kLobbyName);
  r.Field("maxPlayers", out.maxPlayers, kMinPlayers, kMaxPlayers);
  r.Field("isPrivate", out.isPrivate);
  // The OrNone rule lets "" through as the request to remove the password; any other text must
  // meet the usual 8 to 64 characters.
  r.Field("password", out.password, rules::kPasswordOrNone);
}

Json ToJson(const UpdateLobbyRequest& in) {
  // Starting from an explicit object makes an update with nothing set come out as {}.
  Json out = Json::object();
  // The map is not optional, so being empty stands for "no change". A map holding nothing but
  // removals is not empty and is still written.
  if (!in.data.empty()) out["data"] = WireValue(in.data);
  PutOptional(out, "isLocked", in.isLocked);
  PutOptional(out, "name", in.name);
  PutOptional(out, "maxPlayers", in.maxPlayers);
  PutOptional(out, "isPrivate", in.isPrivate);
  PutOptional(out, "password", in.password);
  return out;
}

void ReadFields(FieldReader& r, UpdatePlayerRequest& out) {
  r.FieldOr("data", out.data, rules::kDataMap);
  // No value leaves the allocation as it is, while "" clears it, so the two must stay distinct
  // when read and written.
  r.Field("allocationId", out.allocationId, rules::kIdOrNone);
  r.Field("connectionInfo", out.connectionInfo, rules::kConnectionInfo);
}

Json ToJson(const UpdatePlayerRequest& in) {
  Json out = Json::object();
  if (!in.data.empty()) out["data"] = WireValue(in.data);
  PutOptional(out, "allocationId", in.allocationId);
  PutOptional(out, "connectionInfo", in.connectionInfo);
  return out;
}

// ---- Relay

void ReadFields(FieldReader& r, RelayAllocationRequest& out) {
  // The range works out as 1 to 7: a full lobby of 8 less the host.
  r.Field("maxConnections", out.maxConnections, kMinRelayConnections, kMaxRelayConnections);
}

Json ToJson(const RelayAllocationRequest& in) { return {{"maxConnections", in.maxConnections}}; }

void ReadFields(FieldReader& r, ServerEndpoint& out) {
  r.Field("connectionType", out.connectionType, rules::kConnectionType);
  r.Field("host", out.host, rules::kHost);
  r.Field("port", out.port, 1, 65535);
  r.Field("secure", out.secure);
  r.Field("reliable", out.reliable);
}

Json ToJson(const ServerEndpoint& in) {
  return {{"connectionType", in.connectionType},
          {"host", in.host},
          {"port", in.port},
          {"secure", in.secure},
          {"reliable", in.reliable}};
}

void ReadFields(FieldReader& r, RelayServer& out) {
  static constexpr TextRule kIpv4Text{.minLength = 7, .maxLength = 15, .alphabet = "0123456789."};
  r.Field("ipv4", out.ipv4, kIpv4Text);
  // Runs only while nothing has failed, so IsIpv4 sees text that met the rule, and an earlier
  // failure is not followed by a second one about the address.
  if (r.ok() && !IsIpv4(out.ipv4)) r.Fail("ipv4", "not an IPv4 address like 203.0.113.7");
  r.Field("port", out.port, 1, 65535);
}

Json ToJson(const RelayServer& in) { return {{"ipv4", in.ipv4}, {"port", in.port}}; }

void ReadFields(FieldReader& r, RelayAllocationResponse& out) {
  r.Field("allocationId", out.allocationId, rules::kId);
  // The byte arrays need no rule, since their sizes are part of their types: 32 bytes for key, 16
  // for connectionData.
  r.Field("key", out.key);
  r.Field("connectionData", out.connectionData);
  r.Field("serverEndpoints", out.serverEndpoints, kMaxServerEndpoints);
  r.Field("relayServer", out.relayServer);
}

Json ToJson(const RelayAllocationResponse& in) {
  return {{"allocationId", in.allocationId},
          {"key", WireValue(in.key)},
          {"connectionData", WireValue(in.connectionData)},
          {"serverEndpoints", WireValue(in.serverEndpoints)},
          {"relayServer", ToJson(in.relayServer)}};
}

void ReadFields(FieldReader& r, JoinCodeResponse& out) { r.Field("joinCode", out.joinCode, rules::kCode); }

Json ToJson(const JoinCodeResponse& in) { return {{"joinCode", in.joinCode}}; }

// Same rule as in JoinCodeResponse, so a code that was handed out can be sent back unchanged.
void ReadFields(FieldReader& r, RelayJoinRequest& out) { r.Field("joinCode", out.joinCode, rules::kCode); }

Json ToJson(const RelayJoinRequest& in) { return {{"joinCode", in.joinCode}}; }

void ReadFields(FieldReader& r, RelayJoinResponse& out) {
  r.Field("allocationId", out.allocationId, rules::kId);
  r.Field("key", out.key);
  r.Field("connectionData", out.connectionData);
  // Sets this apart from RelayAllocationResponse: the joiner gets the host's connection data
  // beside its own.
  r.Field("hostConnectionData", out.hostConnectionData);
  r.Field("serverEndpoints", out.serverEndpoints, kMaxServerEndpoints);
  r.Field("relayServer", out.relayServer);
}

Json ToJson(const RelayJoinResponse& in) {
  return {{"allocationId", in.allocationId},
          {"key", WireValue(in.key)},
          {"connectionData", WireValue(in.connectionData)},
          {"hostConnectionData", WireValue(in.hostConnectionData)},
          {"serverEndpoints", WireValue(in.serverEndpoints)},
          {"relayServer", ToJson(in.relayServer)}};
}

// ---- Errors

void ReadFields(FieldReader& r, ErrorBody& out) {
  // Read as a plain number so that a code with no name in this build is kept. Code that switches
  // on ErrorCode must therefore expect unnamed values. Starting at 0 gives the cast below a
  // defined value even if the read fails.
  int code = 0;
  r.Field("code", code, kMinErrorCode, kMaxErrorCode);
  out.code = static_cast<ErrorCode>(code);
  r.Field("message", out.message, rules::kErrorMessage);
}

Json ToJson(const ErrorBody& in) { return {{"code", static_cast<int>(in.code)}, {"message", in.message}}; }

// Goes through ErrorBody so that a refusal has the very shape its reader expects.
Json ToJson(const Error& in) { return ToJson(ErrorBody{in.code, in.message}); }

}  // namespace services::api
