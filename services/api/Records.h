#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/api/FieldReader.h"
#include "services/api/Limits.h"
#include "services/api/Result.h"
#include "services/api/Timestamp.h"
#include "services/api/Wire.h"

// The records of the services' HTTP API. Each has ReadFields (checked, for ReadRecord/ParseRecord)
// and ToJson; both sides use these and nothing else to speak the API.
namespace services::api {

// The text rules of the API's fields, built from Limits.h.
namespace rules {
inline constexpr TextRule kId{.minLength = 1, .maxLength = kMaxIdBytes, .alphabet = kIdAlphabet};
// An id field where "" means none (a player's relay allocation before it has one).
inline constexpr TextRule kIdOrNone{
    .minLength = 1, .maxLength = kMaxIdBytes, .alphabet = kIdAlphabet, .emptyAllowed = true};
inline constexpr TextRule kProfileName{.minLength = 1, .maxLength = kMaxProfileNameBytes};
inline constexpr TextRule kSessionToken{.minLength = 1, .maxLength = kMaxSessionTokenBytes, .alphabet = kIdAlphabet};
inline constexpr TextRule kLobbyName{.minLength = 1, .maxLength = kMaxLobbyNameBytes};
inline constexpr TextRule kCode{.minLength = kCodeLength, .maxLength = kCodeLength, .alphabet = kCodeAlphabet};
// Non-members may be sent a lobby without its code.
inline constexpr TextRule kCodeOrNone{
    .minLength = kCodeLength, .maxLength = kCodeLength, .alphabet = kCodeAlphabet, .emptyAllowed = true};
inline constexpr TextRule kPassword{.minLength = kMinPasswordCharacters,
                                    .maxLength = kMaxPasswordCharacters,
                                    .countCharacters = true,
                                    .lengthError = ErrorCode::PasswordInvalid};
// In an update "" takes the password away.
inline constexpr TextRule kPasswordOrNone{.minLength = kMinPasswordCharacters,
                                          .maxLength = kMaxPasswordCharacters,
                                          .countCharacters = true,
                                          .emptyAllowed = true,
                                          .lengthError = ErrorCode::PasswordInvalid};
inline constexpr TextRule kDataKey{.minLength = 1, .maxLength = kMaxDataKeyBytes, .alphabet = kDataKeyAlphabet};
// Values are the game's own text, newlines and all.
inline constexpr TextRule kDataValue{.maxLength = kMaxDataValueBytes, .controlsAllowed = true};
inline constexpr TextRule kFilterValue{.maxLength = kMaxFilterValueBytes};
inline constexpr TextRule kConnectionInfo{.maxLength = kMaxConnectionInfoBytes, .controlsAllowed = true};
inline constexpr TextRule kConnectionType{
    .minLength = 1, .maxLength = kMaxConnectionTypeBytes, .alphabet = kConnectionTypeAlphabet};
inline constexpr TextRule kHost{.minLength = 1, .maxLength = kMaxHostBytes, .alphabet = kHostAlphabet};
inline constexpr TextRule kErrorMessage{.maxLength = kMaxErrorMessageBytes};
inline constexpr MapRule kDataMap{.maxEntries = kMaxDataEntries, .key = kDataKey};
}  // namespace rules

// Wire enumerations. Their values index their texts and are fixed.
enum class Visibility { Public = 0, Member = 1 };
enum class IndexSlot { N1 = 0, N2 = 1, N3 = 2, N4 = 3, N5 = 4 };
enum class FilterField { N1 = 0, N2 = 1, N3 = 2, N4 = 3, N5 = 4, AvailableSlots = 5 };
enum class FilterOp { EQ = 0, NE = 1, GT = 2, GE = 3, LT = 4, LE = 5 };

template <>
struct WireNames<Visibility> {
  static constexpr std::array<std::string_view, 2> names = {"public", "member"};
};
template <>
struct WireNames<IndexSlot> {
  static constexpr std::array<std::string_view, 5> names = {"N1", "N2", "N3", "N4", "N5"};
};
template <>
struct WireNames<FilterField> {
  static constexpr std::array<std::string_view, 6> names = {"N1", "N2", "N3", "N4", "N5", "availableSlots"};
};
template <>
struct WireNames<FilterOp> {
  static constexpr std::array<std::string_view, 6> names = {"EQ", "NE", "GT", "GE", "LT", "LE"};
};

using RelayKey = std::array<std::uint8_t, kRelayKeyBytes>;
using ConnectionData = std::array<std::uint8_t, kConnectionDataBytes>;

// ---- Sign-in: POST /v1/auth/anonymous

struct SignInRequest {
  std::string profile;
  std::optional<std::string> sessionToken;
  bool operator==(const SignInRequest&) const = default;
};

struct SignInResponse {
  std::string playerId;
  std::string sessionToken;
  std::int64_t expiresIn = 0;  // seconds
  bool operator==(const SignInResponse&) const = default;
};

// ---- Lobbies

// Lobby data: the numeric index slots are what queries filter and order on.
struct LobbyDataValue {
  std::string value;
  Visibility visibility = Visibility::Public;
  std::optional<IndexSlot> index;
  bool operator==(const LobbyDataValue&) const = default;
};

struct PlayerDataValue {
  std::string value;
  Visibility visibility = Visibility::Public;
  bool operator==(const PlayerDataValue&) const = default;
};

using LobbyData = std::map<std::string, LobbyDataValue>;
using PlayerData = std::map<std::string, PlayerDataValue>;

struct PlayerRecord {
  std::string id;
  PlayerData data;
  std::string allocationId;    // "" until the player has a relay allocation
  std::string connectionInfo;  // "" until the player says how to reach it
  Timestamp joined{};
  Timestamp lastUpdated{};
  bool operator==(const PlayerRecord&) const = default;
};

struct LobbyRecord {
  std::string id;
  std::string name;
  std::string lobbyCode;  // "" where the reader may not know it
  int maxPlayers = kMinPlayers;
  int availableSlots = 0;
  std::string hostId;
  bool isPrivate = false;
  bool hasPassword = false;
  bool isLocked = false;
  Timestamp lastUpdated{};
  std::uint64_t version = 0;
  LobbyData data;
  std::vector<PlayerRecord> players;  // in the order they joined; the host need not be first
  bool operator==(const LobbyRecord&) const = default;
};

// What a non-member may see: member-visible data of the lobby and of its players left out.
LobbyRecord ForNonMembers(const LobbyRecord& lobby);

struct Filter {
  FilterField field = FilterField::N1;
  FilterOp op = FilterOp::EQ;
  std::string value;
  bool operator==(const Filter&) const = default;
};

struct QueryOrder {
  FilterField field = FilterField::N1;
  bool descending = false;
  bool operator==(const QueryOrder&) const = default;
};

// "player": {"data": ...} of a joining or creating player.
struct JoiningPlayer {
  PlayerData data;
  bool operator==(const JoiningPlayer&) const = default;
};

// POST /v1/lobbies. Lobby data may be set from the start, so a lobby is never listed half made.
struct CreateLobbyRequest {
  std::string name;
  int maxPlayers = kMinPlayers;
  bool isPrivate = false;
  std::optional<std::string> password;
  LobbyData data;
  JoiningPlayer player;
  bool operator==(const CreateLobbyRequest&) const = default;
};

// POST /v1/lobbies/{id}/join
struct JoinLobbyRequest {
  std::optional<std::string> password;
  JoiningPlayer player;
  bool operator==(const JoinLobbyRequest&) const = default;
};

// POST /v1/lobbies/join-by-code
struct JoinByCodeRequest {
  std::string code;
  std::optional<std::string> password;
  JoiningPlayer player;
  bool operator==(const JoinByCodeRequest&) const = default;
};

// POST /v1/lobbies/quick-join
struct QuickJoinRequest {
  std::vector<Filter> filters;
  JoiningPlayer player;
  bool operator==(const QuickJoinRequest&) const = default;
};

// POST /v1/lobbies/query
struct QueryRequest {
  int count = kMaxQueryCount;
  std::vector<Filter> filters;
  std::optional<QueryOrder> order;
  bool operator==(const QueryRequest&) const = default;
};

struct QueryResponse {
  std::vector<LobbyRecord> results;
  bool operator==(const QueryResponse&) const = default;
};

// PATCH /v1/lobbies/{id}: only what is present changes. A data entry of null removes that key;
// a password of "" removes the password.
struct UpdateLobbyRequest {
  std::map<std::string, std::optional<LobbyDataValue>> data;
  std::optional<bool> isLocked;
  std::optional<std::string> name;
  std::optional<int> maxPlayers;
  std::optional<bool> isPrivate;
  std::optional<std::string> password;
  bool operator==(const UpdateLobbyRequest&) const = default;
};

// PATCH /v1/lobbies/{id}/players/{playerId}: as above; "" clears the allocation id.
struct UpdatePlayerRequest {
  std::map<std::string, std::optional<PlayerDataValue>> data;
  std::optional<std::string> allocationId;
  std::optional<std::string> connectionInfo;
  bool operator==(const UpdatePlayerRequest&) const = default;
};

// ---- Relay allocations

// POST /v1/relay/allocations
struct RelayAllocationRequest {
  int maxConnections = kMinRelayConnections;
  bool operator==(const RelayAllocationRequest&) const = default;
};

struct ServerEndpoint {
  std::string connectionType;  // "udp"
  std::string host;
  int port = 0;
  bool secure = false;
  bool reliable = false;
  bool operator==(const ServerEndpoint&) const = default;
};

struct RelayServer {
  std::string ipv4;  // dotted quad
  int port = 0;
  bool operator==(const RelayServer&) const = default;
};

struct RelayAllocationResponse {
  std::string allocationId;
  RelayKey key{};
  ConnectionData connectionData{};
  std::vector<ServerEndpoint> serverEndpoints;
  RelayServer relayServer;
  bool operator==(const RelayAllocationResponse&) const = default;
};

// POST /v1/relay/allocations/{id}/join-code
struct JoinCodeResponse {
  std::string joinCode;
  bool operator==(const JoinCodeResponse&) const = default;
};

// POST /v1/relay/join
struct RelayJoinRequest {
  std::string joinCode;
  bool operator==(const RelayJoinRequest&) const = default;
};

struct RelayJoinResponse {
  std::string allocationId;  // the joiner's own
  RelayKey key{};
  ConnectionData connectionData{};
  ConnectionData hostConnectionData{};
  std::vector<ServerEndpoint> serverEndpoints;
  RelayServer relayServer;
  bool operator==(const RelayJoinResponse&) const = default;
};

// {"code", "message"}: what every refusal answers. A code this build does not know is kept as its
// number.
struct ErrorBody {
  ErrorCode code = ErrorCode::Internal;
  std::string message;
  bool operator==(const ErrorBody&) const = default;
};

// "a.b.c.d" with each part 0..255 and no leading zeros.
bool IsIpv4(std::string_view text);

// ---- Readers and writers, one pair per record.

void ReadFields(FieldReader& r, SignInRequest& out);
void ReadFields(FieldReader& r, SignInResponse& out);
void ReadFields(FieldReader& r, LobbyDataValue& out);
void ReadFields(FieldReader& r, PlayerDataValue& out);
void ReadFields(FieldReader& r, PlayerRecord& out);
void ReadFields(FieldReader& r, LobbyRecord& out);
void ReadFields(FieldReader& r, Filter& out);
void ReadFields(FieldReader& r, QueryOrder& out);
void ReadFields(FieldReader& r, JoiningPlayer& out);
void ReadFields(FieldReader& r, CreateLobbyRequest& out);
void ReadFields(FieldReader& r, JoinLobbyRequest& out);
void ReadFields(FieldReader& r, JoinByCodeRequest& out);
void ReadFields(FieldReader& r, QuickJoinRequest& out);
void ReadFields(FieldReader& r, QueryRequest& out);
void ReadFields(FieldReader& r, QueryResponse& out);
void ReadFields(FieldReader& r, UpdateLobbyRequest& out);
void ReadFields(FieldReader& r, UpdatePlayerRequest& out);
void ReadFields(FieldReader& r, RelayAllocationRequest& out);
void ReadFields(FieldReader& r, ServerEndpoint& out);
void ReadFields(FieldReader& r, RelayServer& out);
void ReadFields(FieldReader& r, RelayAllocationResponse& out);
void ReadFields(FieldReader& r, JoinCodeResponse& out);
void ReadFields(FieldReader& r, RelayJoinRequest& out);
void ReadFields(FieldReader& r, RelayJoinResponse& out);
void ReadFields(FieldReader& r, ErrorBody& out);

Json ToJson(const SignInRequest& in);
Json ToJson(const SignInResponse& in);
Json ToJson(const LobbyDataValue& in);
Json ToJson(const PlayerDataValue& in);
Json ToJson(const PlayerRecord& in);
Json ToJson(const LobbyRecord& in);
Json ToJson(const Filter& in);
Json ToJson(const QueryOrder& in);
Json ToJson(const JoiningPlayer& in);
Json ToJson(const CreateLobbyRequest& in);
Json ToJson(const JoinLobbyRequest& in);
Json ToJson(const JoinByCodeRequest& in);
Json ToJson(const QuickJoinRequest& in);
Json ToJson(const QueryRequest& in);
Json ToJson(const QueryResponse& in);
Json ToJson(const UpdateLobbyRequest& in);
Json ToJson(const UpdatePlayerRequest& in);
Json ToJson(const RelayAllocationRequest& in);
Json ToJson(const ServerEndpoint& in);
Json ToJson(const RelayServer& in);
Json ToJson(const RelayAllocationResponse& in);
Json ToJson(const JoinCodeResponse& in);
Json ToJson(const RelayJoinRequest& in);
Json ToJson(const RelayJoinResponse& in);
Json ToJson(const ErrorBody& in);
// The body of a refusal.
Json ToJson(const Error& in);

}  // namespace services::api
