/*
 * Checks the JSON form of the API's records through round trips, hand-written bodies and damaged
 * bodies, along with the member filter and the IPv4 check. Builders such as Lobby() and Key() make
 * fixed sample values, so results can be compared with known content. A round trip goes from
 * record through ToJson and Dump to ParseRecord and an equality check. It cannot notice a field
 * name misspelled alike by writer and reader, so a second test parses literal text. The damage
 * test cuts and overwrites written bodies and accepts only a record or an expected error code.
 */
#include "services/api/Records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>

namespace services::api {
namespace {

using namespace std::chrono;

// The 5 ms make a writer that drops fractions of a second fail the comparisons.
const Timestamp kNoon = sys_days{year{2026} / December / 24} + hours{12} + milliseconds{5};

// The id is moved from in the first assignment, so the allocation id is built from player.id: "p1"
// gives "alloc-p1". The two times differ by a minute, so swapping them shows.
PlayerRecord Player(std::string id, int minutesIn) {
  PlayerRecord player;
  player.id = std::move(id);
  // The quotes and the line break need escaping in JSON. One public and one member entry let the
  // same player serve the filtering test.
  player.data = {{"DisplayName", {"Ann \"the wall\"\n", Visibility::Public}}, {"Skin", {"7", Visibility::Member}}};
  player.allocationId = "alloc-" + player.id;
  player.connectionInfo = "{\"ip\":\"10.0.0.2\"}";
  player.joined = kNoon + minutes{minutesIn};
  player.lastUpdated = kNoon + minutes{minutesIn + 1};
  return player;
}

// Each call builds a new record with the same content, so a test may alter its copy and still
// compare with a fresh one. One data entry has an index and the other has none, which covers both
// states of that optional.
LobbyRecord Lobby() {
  LobbyRecord lobby;
  lobby.id = "lobby_1";
  lobby.name = "Friday night \xe2\x9c\xa8";
  lobby.lobbyCode = "KX7Q2M";
  lobby.maxPlayers = 4;
  lobby.availableSlots = 2;
  lobby.hostId = "p1";
  lobby.isPrivate = true;
  lobby.hasPassword = true;
  lobby.isLocked = false;
  lobby.lastUpdated = kNoon + seconds{30};
  lobby.version = kMaxVersion;
  lobby.data = {{"Board", {"ice", Visibility::Public, IndexSlot::N2}}, {"Seed", {"991", Visibility::Member, std::nullopt}}};
  lobby.players = {Player("p1", 0), Player("p2", 3)};
  return lobby;
}

// Stepping by 7 gives neighbouring bytes different values, so shifted or reordered bytes show. The
// sum wraps modulo 256: index 36 gives 3, and an index of 37 would give 252.
RelayKey Key() {
  RelayKey key{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(255 - 7 * i);
  return key;
}

// Different seeds differ at each position, so two of these in one record cannot be swapped
// unnoticed. Values wrap modulo 256: seed 200 gives 200, 231, then 6.
ConnectionData Connection(std::uint8_t seed) {
  ConnectionData data{};
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(seed + 31 * i);
  return data;
}

// Writes a record, reads the text back and says whether the same record came out.
template <class T>
::testing::AssertionResult SurvivesTheWire(const T& record) {
  // Going through text, not just a JSON value, brings escaping and number formatting into the
  // check.
  const std::string text = Dump(ToJson(record));
  Result<T> read = ParseRecord<T>(text);
  if (!read) return ::testing::AssertionFailure() << read.error().message << " in " << text;
  if (!(*read == record)) return ::testing::AssertionFailure() << "changed on the way: " << text;
  return ::testing::AssertionSuccess();
}

TEST(Records, EveryRecordSurvivesTheWire) {
  // The pair covers a host name and an IPv6 address, both values of the secure flag, and 65535,
  // the largest 16-bit port.
  const std::vector<ServerEndpoint> endpoints = {{"udp", "relay.example.net", 7701, false, false},
                                                 {"dtls", "::1", 65535, true, false}};
  const RelayServer relay{"203.0.113.7", 7701};
  const PlayerData playerData = {{"Ready", {"yes", Visibility::Member}}};

  EXPECT_TRUE(SurvivesTheWire(SignInRequest{"Player One", std::nullopt}));
  EXPECT_TRUE(SurvivesTheWire(SignInRequest{"p", "tok_EN-123"}));
  EXPECT_TRUE(SurvivesTheWire(SignInResponse{"p1", "tok_EN-123", kMaxExpiresInSeconds}));
  EXPECT_TRUE(SurvivesTheWire(Lobby()));
  // The sparse counterpart of Lobby(): empty strings, empty maps and epoch timestamps must come
  // back as they are, not be refused as missing.
  LobbyRecord bare = Lobby();
  bare.lobbyCode.clear();
  bare.data.clear();
  bare.players = {PlayerRecord{"p9", {}, "", "", Timestamp{}, Timestamp{}}};
  EXPECT_TRUE(SurvivesTheWire(bare));
  EXPECT_TRUE(SurvivesTheWire(CreateLobbyRequest{"Room", 8, true, "correct horse", Lobby().data, {playerData}}));
  EXPECT_TRUE(SurvivesTheWire(CreateLobbyRequest{"Room", 2, false, std::nullopt, {}, {}}));
  // Eight characters of two UTF-8 bytes each, 16 bytes in all, so counting bytes and counting
  // characters give different lengths here.
  EXPECT_TRUE(SurvivesTheWire(JoinLobbyRequest{"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", {playerData}}));
  EXPECT_TRUE(SurvivesTheWire(JoinLobbyRequest{std::nullopt, {}}));
  EXPECT_TRUE(SurvivesTheWire(JoinByCodeRequest{"ZZ2345", "password", {playerData}}));
  EXPECT_TRUE(SurvivesTheWire(QuickJoinRequest{{{FilterField::AvailableSlots, FilterOp::GE, "1"},
                                                {FilterField::N5, FilterOp::NE, "3"}},
                                               {playerData}}));
  EXPECT_TRUE(SurvivesTheWire(QueryRequest{100, {{FilterField::N1, FilterOp::LT, "10"}}, QueryOrder{FilterField::N3, true}}));
  EXPECT_TRUE(SurvivesTheWire(QueryRequest{1, {}, std::nullopt}));
  EXPECT_TRUE(SurvivesTheWire(QueryResponse{{Lobby(), ForNonMembers(Lobby())}}));
  // "Seed" maps to nullopt: the key must come back with no value, which is not the same as the key
  // being absent.
  EXPECT_TRUE(SurvivesTheWire(UpdateLobbyRequest{{{"Board", LobbyDataValue{"sand", Visibility::Public, IndexSlot::N1}},
                                                  {"Seed", std::nullopt}},
                                                 true, "Renamed", 3, false, ""}));
  EXPECT_TRUE(SurvivesTheWire(UpdateLobbyRequest{}));
  EXPECT_TRUE(SurvivesTheWire(UpdatePlayerRequest{{{"Ready", PlayerDataValue{"no", Visibility::Public}},
                                                   {"Gone", std::nullopt}},
                                                  "", "info"}));
  EXPECT_TRUE(SurvivesTheWire(RelayAllocationRequest{kMaxRelayConnections}));
  EXPECT_TRUE(SurvivesTheWire(RelayAllocationResponse{"alloc-1", Key(), Connection(3), endpoints, relay}));
  EXPECT_TRUE(SurvivesTheWire(JoinCodeResponse{"HJK789"}));
  EXPECT_TRUE(SurvivesTheWire(RelayJoinRequest{"HJK789"}));
  EXPECT_TRUE(SurvivesTheWire(RelayJoinResponse{"alloc-2", Key(), Connection(9), Connection(200), endpoints, relay}));
  EXPECT_TRUE(SurvivesTheWire(ErrorBody{ErrorCode::LobbyFull, "the lobby is full"}));
}

// The names on the wire are what the other side reads: a body written by hand reads as expected.
TEST(Records, ReadTheFieldNamesTheApiSpeaks) {
  Result<LobbyRecord> lobby = ParseRecord<LobbyRecord>(R"({
    "id": "lobby_1", "name": "Room", "lobbyCode": "KX7Q2M", "maxPlayers": 4, "availableSlots": 3,
    "hostId": "p1", "isPrivate": false, "hasPassword": true, "isLocked": true,
    "lastUpdated": "2026-12-24T12:00:30.005Z", "version": 7,
    "data": {"Board": {"value": "ice", "visibility": "public", "index": "N2"}},
    "players": [{"id": "p1", "data": {"Ready": {"value": "1", "visibility": "member"}}, "allocationId": "a1",
                 "connectionInfo": "c", "joined": "2026-12-24T12:00:00.005Z", "lastUpdated": "2026-12-24T12:00:00.005Z"}]})");
  // ASSERT rather than EXPECT, because the lines below dereference the result.
  ASSERT_TRUE(lobby.ok()) << lobby.error().message;
  EXPECT_EQ(lobby->availableSlots, 3);
  EXPECT_TRUE(lobby->hasPassword);
  EXPECT_TRUE(lobby->isLocked);
  EXPECT_EQ(lobby->lastUpdated, kNoon + seconds{30});
  EXPECT_EQ(lobby->version, 7u);
  EXPECT_EQ(lobby->data.at("Board"), (LobbyDataValue{"ice", Visibility::Public, IndexSlot::N2}));
  ASSERT_EQ(lobby->players.size(), 1u);
  EXPECT_EQ(lobby->players[0].data.at("Ready"), (PlayerDataValue{"1", Visibility::Member}));
  EXPECT_EQ(lobby->players[0].allocationId, "a1");

  Result<RelayAllocationResponse> allocation = ParseRecord<RelayAllocationResponse>(
      R"({"allocationId": "a1", "key": ")" + EncodeBase64(Key()) +
      R"(", "connectionData": "AAECAwQFBgcICQoLDA0ODw==", "serverEndpoints": [{"connectionType": "udp",
      "host": "127.0.0.1", "port": 7701, "secure": false, "reliable": false}],
      "relayServer": {"ipv4": "127.0.0.1", "port": 7701}})");
  ASSERT_TRUE(allocation.ok()) << allocation.error().message;
  EXPECT_EQ(allocation->key, Key());
  // The 24 base64 characters end in two padding signs and so hold 16 bytes, which makes index 15
  // the last one.
  EXPECT_EQ(allocation->connectionData[15], 15);
  EXPECT_EQ(allocation->serverEndpoints.at(0).port, 7701);
  EXPECT_EQ(allocation->relayServer, (RelayServer{"127.0.0.1", 7701}));

  // Compares the exact text: the code travels as a number, and no spaces are written.
  EXPECT_EQ(Dump(ToJson(Error{ErrorCode::InvalidField, "name: missing"})), R"({"code":1001,"message":"name: missing"})");
}

// Whatever arrives, reading answers a record or a refusal and never throws.
TEST(Records, CutOrCorruptedBodiesAreRefusedWithoutThrowing) {
  // Each lambda turns its own Result type into an optional error, where nullopt means the body was
  // accepted. That gives three record types one signature, so a single loop can drive them.
  const std::vector<std::pair<const char*, std::function<std::optional<Error>(std::string_view)>>> readers = {
      {"lobby", [](std::string_view body) { Result<LobbyRecord> r = ParseRecord<LobbyRecord>(body);
                                            return r ? std::nullopt : std::optional(r.error()); }},
      {"create", [](std::string_view body) { Result<CreateLobbyRequest> r = ParseRecord<CreateLobbyRequest>(body);
                                             return r ? std::nullopt : std::optional(r.error()); }},
      {"relay join", [](std::string_view body) { Result<RelayJoinResponse> r = ParseRecord<RelayJoinResponse>(body);
                                                 return r ? std::nullopt : std::optional(r.error()); }},
  };
  // Bodies pair with readers by position, so a new reader needs its body at the same index.
  const std::vector<std::string> bodies = {
      Dump(ToJson(Lobby())),
      Dump(ToJson(CreateLobbyRequest{"Room", 4, true, "correct horse", Lobby().data, {Lobby().players[0].data}})),
      Dump(ToJson(RelayJoinResponse{"alloc-2", Key(), Connection(9), Connection(200),
                                    {{"udp", "127.0.0.1", 7701, false, false}}, {"127.0.0.1", 7701}})),
  };
  const std::set<ErrorCode> refusals = {ErrorCode::InvalidJson, ErrorCode::InvalidField, ErrorCode::PasswordInvalid};
  for (std::size_t k = 0; k < readers.size(); ++k) {
    const auto& [what, read] = readers[k];
    const std::string& body = bodies[k];
    // The undamaged body has to be accepted first, otherwise the refusals below would prove
    // nothing about the damage.
    ASSERT_EQ(read(body), std::nullopt) << what;
    // Eight variants are tried per byte, so the final check asks for more than half to be refused:
    // a 100-byte body gives 800 variants and needs over 400 refusals.
    std::size_t refused = 0;
    for (std::size_t at = 0; at < body.size(); ++at) {
      std::optional<Error> cut;
      // The cut runs from the empty string to one byte short of the whole. The object's closing
      // brace is missing each time, so the error has to be InvalidJson and not a complaint about a
      // field.
      ASSERT_NO_THROW(cut = read(body.substr(0, at))) << what << " cut at " << at;
      ASSERT_TRUE(cut.has_value()) << what << " cut at " << at;
      EXPECT_EQ(cut->code, ErrorCode::InvalidJson) << what << " cut at " << at;
      std::vector<std::string> variants;
      for (char c : {'"', '{', ']', '9', '-', 'x', '\xff', '\0'}) {
        variants.push_back(body);
        variants.back()[at] = c;
      }
      for (const std::string& variant : variants) {
        std::optional<Error> refusal;
        ASSERT_NO_THROW(refusal = read(variant)) << what << ": " << variant;
        // Acceptance is allowed here: a replacement may equal the original byte, or only change a
        // letter inside a string. Only the code of a refusal is checked.
        if (refusal) {
          ++refused;
          EXPECT_TRUE(refusals.contains(refusal->code)) << what << ": " << refusal->message;
        }
      }
    }
    // Most corruptions break the body or a field.
    EXPECT_GT(refused, body.size() * 4) << what;
  }
}

TEST(Records, NonMembersSeeOnlyPublicData) {
  const LobbyRecord view = ForNonMembers(Lobby());
  EXPECT_EQ(view.data.count("Board"), 1u);
  EXPECT_EQ(view.data.count("Seed"), 0u);
  // This loop would pass without checking anything if the view had lost its players, so the count
  // below is needed too: filtering removes data entries, not players.
  for (const PlayerRecord& player : view.players) {
    EXPECT_EQ(player.data.count("DisplayName"), 1u);
    EXPECT_EQ(player.data.count("Skin"), 0u);
  }
  EXPECT_EQ(view.players.size(), 2u);
}

TEST(Records, Ipv4AddressesAreDottedQuads) {
  for (const char* good : {"0.0.0.0", "127.0.0.1", "255.255.255.255", "203.0.113.7"}) EXPECT_TRUE(IsIpv4(good)) << good;
  // Covers too few and too many parts, values over 255, a leading zero, an empty part, a trailing
  // dot, letters, a four-digit part and a leading space.
  for (const char* bad : {"", "1.2.3", "1.2.3.4.5", "256.1.1.1", "01.2.3.4", "1..3.4", "1.2.3.4.", "a.b.c.d",
                          "1234.1.1.1", " 1.2.3.4"}) {
    EXPECT_FALSE(IsIpv4(bad)) << bad;
  }
}

}  // namespace
}  // namespace services::api
