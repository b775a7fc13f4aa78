/*
 * Checks the layers that turn untrusted text into records, from the bottom up: the JSON parser
 * with its depth limit, the text rules, timestamps and base64, then whole request and response
 * bodies. Most tests are tables of an input with the expected answer, and refusals are compared
 * down to the exact message and error code, so a change of wording fails here. The reader test
 * expects the path of the bad field in each message, such as filters[1].op. A final test holds the
 * accepted side of the same limits.
 */
#include "services/api/FieldReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "services/api/Base64.h"
#include "services/api/Limits.h"
#include "services/api/Records.h"
#include "services/api/Timestamp.h"

namespace services::api {
namespace {

using namespace std::chrono;

// Lists within lists, closed in full: a depth of 2 gives "[[]]".
std::string Nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// The limit counts the outer object as a level. With a limit of 16, the object and 15 lists are
// accepted, and one more list is refused. The case with 100000 open brackets must end in an
// ordinary error, however long the input. In the last case a scanner that took the escaped quote
// for the end of the text would count 40 brackets as nesting and wrongly refuse the body.
TEST(ParseObject, TakesOnlyAJsonObjectNestedWithinTheLimit) {
  struct Case {
    std::string body;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {R"({"a": 1})", true},
      {"  {}  ", true},
      {"[1, 2]", false},
      {"null", false},
      {"\"text\"", false},
      {"", false},
      {"{\"a\": ", false},
      {"{\"a\": 1} trailing", false},
      {"{\"a\": \"\xff\"}", false},  // not UTF-8
      // The object itself is one level: 15 more fit, 16 more do not.
      {"{\"a\": " + Nested(kMaxJsonDepth - 1) + "}", true},
      {"{\"a\": " + Nested(kMaxJsonDepth) + "}", false},
      {"{\"a\": " + std::string(100000, '[') + "}", false},
      // Brackets inside texts, escaped quotes included, are not nesting.
      {"{\"a\": \"\\\"" + std::string(40, '[') + "\"}", true},
  };
  for (const Case& c : cases) {
    Result<Json> parsed = ParseObject(c.body);
    // One body is over 100000 characters long, so failure messages show just the first 80.
    EXPECT_EQ(parsed.ok(), c.accepted) << c.body.substr(0, 80);
    if (!parsed.ok()) {
      // Bad syntax, a body that is no object and too much nesting all share this one code.
      EXPECT_EQ(parsed.error().code, ErrorCode::InvalidJson) << c.body.substr(0, 80);
    }
  }
}

TEST(TextFault, MeasuresBytesOrCharactersAndChecksTheAlphabet) {
  // The two rules have the same limits and differ only in the unit. The letter é takes two bytes
  // in UTF-8, so three of them are six bytes, too long for this rule, but three characters, which
  // fit the next one. A single é is long enough in bytes and too short in characters.
  constexpr TextRule bytes{.minLength = 2, .maxLength = 4};
  constexpr TextRule characters{.minLength = 2, .maxLength = 4, .countCharacters = true};
  // An empty text passes despite the minimum of 1, because emptyAllowed is set. The minimum then
  // applies only to texts that hold something.
  constexpr TextRule code{.minLength = 1, .maxLength = 8, .alphabet = "AB", .emptyAllowed = true};
  struct Case {
    std::string text;
    // The table points at the rules above, which must therefore outlive it.
    const TextRule* rule;
    std::optional<std::string> fault;
  };
  const std::vector<Case> cases = {
      {"ab", &bytes, std::nullopt},
      {"a", &bytes, "shorter than 2 bytes"},
      {"abcde", &bytes, "longer than 4 bytes"},
      {"\xc3\xa9\xc3\xa9\xc3\xa9", &bytes, "longer than 4 bytes"},  // three characters, six bytes
      {"\xc3\xa9\xc3\xa9\xc3\xa9", &characters, std::nullopt},
      {"\xc3\xa9", &characters, "shorter than 2 characters"},
      {"a\nb", &bytes, "has a control character"},
      {"a\x7f", &bytes, "has a control character"},
      {"", &code, std::nullopt},
      {"ABBA", &code, std::nullopt},
      {"ABC", &code, "has a character outside \"AB\""},
  };
  for (const Case& c : cases) {
    std::optional<Error> fault = TextFault(c.text, *c.rule);
    // Turns the fault into an optional message, so that a missing fault and an unexpected one both
    // fail the same comparison.
    EXPECT_EQ(fault ? std::optional(fault->message) : std::nullopt, c.fault) << c.text;
  }
}

TEST(Timestamp, FormatsUtcWithMillisecondsAndParsesItBack) {
  // Has a fraction of 123 milliseconds, which the checks on other fraction lengths below use as
  // their reference.
  const Timestamp moment = sys_days{year{2026} / December / 24} + hours{13} + minutes{45} + milliseconds{123};
  EXPECT_EQ(FormatTimestamp(moment), "2026-12-24T13:45:00.123Z");
  EXPECT_EQ(ParseTimestamp("2026-12-24T13:45:00.123Z"), moment);
  EXPECT_EQ(FormatTimestamp(Timestamp{}), "1970-01-01T00:00:00.000Z");
  // 86399999 milliseconds is one short of a full day, so the third moment is 23:59:59.999 on a
  // leap day. The last one lies in the final year that fits four digits.
  for (Timestamp t : {Timestamp{}, moment, Timestamp{sys_days{year{2000} / February / 29}} + milliseconds{86399999},
                      Timestamp{sys_days{year{9999} / December / 31}}}) {
    EXPECT_EQ(ParseTimestamp(FormatTimestamp(t)), t) << FormatTimestamp(t);
  }
  // Other fraction lengths read to the millisecond.
  EXPECT_EQ(ParseTimestamp("2026-12-24T13:45:00Z"), moment - milliseconds{123});
  // A single digit means tenths, so ".1" is 100 milliseconds, 23 less than the reference. Taken as
  // a plain number it would wrongly give 1.
  EXPECT_EQ(ParseTimestamp("2026-12-24T13:45:00.1Z"), moment - milliseconds{23});
  // Further digits are cut off, not rounded: .123999 stays at 123 and does not become 124.
  EXPECT_EQ(ParseTimestamp("2026-12-24T13:45:00.123999Z"), moment);
}

// Each text is one step away from the accepted form. 2026 is not a leap year, so 29 February does
// not exist, and hour 24 is refused although some formats use it for midnight. A point needs
// digits after it, and ten digits are too many. "+026" fills four places and would pass a number
// parser that takes a sign.
TEST(Timestamp, RefusesAnythingButTheOneForm) {
  for (const char* text : {"", "2026-12-24", "2026-12-24T13:45:00.123", "2026-12-24T13:45:00.123+01:00",
                           "2026-12-24 13:45:00.123Z", "2026-02-29T00:00:00.000Z", "2026-13-01T00:00:00.000Z",
                           "2026-12-24T24:00:00.000Z", "2026-12-24T13:60:00.000Z", "2026-12-24T13:45:00.Z",
                           "2026-12-24T13:45:00.1234567890Z", "2026-12-24T13:45:00.123Zx", "+026-12-24T13:45:00Z"}) {
    EXPECT_EQ(ParseTimestamp(text), std::nullopt) << text;
  }
}

TEST(Base64, EncodesAndDecodesTheCanonicalFormOnly) {
  // The lengths from none to six bytes cover each padding case twice. The last pair needs '/',
  // which shows that the standard alphabet is in use and not the URL variant, and that bytes above
  // 127 come through.
  const std::vector<std::pair<std::string, std::string>> vectors = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xff\xfe", "//4="},
  };
  for (const auto& [plain, encoded] : vectors) {
    const std::vector<std::uint8_t> bytes(plain.begin(), plain.end());
    EXPECT_EQ(EncodeBase64(bytes), encoded);
    EXPECT_EQ(DecodeBase64(encoded), bytes) << encoded;
  }
  // "Zh==" would decode to "f" like "Zg==", but it sets one of the four bits that the padding
  // leaves unused. "Zm9=" does the same with its two spare bits. Refusing them gives each byte
  // sequence exactly one text. The others have wrong padding, data after the padding, or white
  // space.
  for (const char* text : {"Zg=", "Zg", "Zh==", "Zm9=", "Zm9v YmFy", "Zg==Zg==", "====", "Z===", "Zm9v\n"}) {
    EXPECT_EQ(DecodeBase64(text), std::nullopt) << text;
  }
}

// What reading a body as T answers: the first bad field, or nothing.
template <class T>
std::optional<Error> Refusal(std::string_view body) {
  Result<T> read = ParseRecord<T>(body);
  // Success becomes an empty optional. As every instance of this template has the same signature
  // whatever T is, the table below can hold them as plain function pointers.
  return read ? std::nullopt : std::optional(read.error());
}

// Repeats a whole piece, which the string constructor cannot do for an é of two bytes or for a
// JSON fragment.
std::string Repeat(std::string_view piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// Builds a JSON object with the keys K0, K1 and so on. The keys must differ, since repeated ones
// would collapse into a single entry and the count would fall short of the limit under test.
std::string DataEntries(std::size_t count) {
  std::string entries;
  for (std::size_t i = 0; i < count; ++i) {
    // The comma goes in front of each entry but the first, as JSON allows none at the end.
    entries += (i ? "," : "") + std::string("\"K") + std::to_string(i) + "\": {\"value\": \"v\", \"visibility\": \"public\"}";
  }
  return "{" + entries + "}";
}

TEST(FieldReader, RefusesTheFirstBadFieldByItsPath) {
  // A row names the record to read through its function pointer, so one table can cover many
  // record types.
  struct Case {
    const char* what;
    std::optional<Error> (*read)(std::string_view);
    std::string body;
    ErrorCode code;
    std::string message;
  };
  const std::string key32(32, 'A');
  // Several rows depend on small differences. 2.0 is refused although its value is whole.
  // 18446744073709551615 is the largest unsigned 64-bit number and must be reported as it stands,
  // not wrapped to -1. Seven é make fourteen bytes but too few characters for a password. A
  // password of the wrong length has its own code, while one that is not text is an ordinary bad
  // field. The key of 43 '!' and one '=' has the right 44 characters for 32 bytes, so only its
  // alphabet is wrong. The slots are checked against the maxPlayers of the same body, hence 0..4.
  const std::vector<Case> cases = {
      {"not an object", Refusal<CreateLobbyRequest>, "[]", ErrorCode::InvalidJson, "the body is not a JSON object"},
      {"not JSON", Refusal<CreateLobbyRequest>, "{name}", ErrorCode::InvalidJson, "the body is not valid JSON"},
      {"over-deep", Refusal<CreateLobbyRequest>, "{\"x\":" + Nested(20) + "}", ErrorCode::InvalidJson,
       "the body nests deeper than 16 levels"},
      {"missing", Refusal<CreateLobbyRequest>, R"({"maxPlayers": 2})", ErrorCode::InvalidField, "name: missing"},
      {"wrong type", Refusal<CreateLobbyRequest>, R"({"name": 5, "maxPlayers": 2})", ErrorCode::InvalidField,
       "name: not text"},
      {"null required", Refusal<CreateLobbyRequest>, R"({"name": null, "maxPlayers": 2})", ErrorCode::InvalidField,
       "name: not text"},
      {"above range", Refusal<CreateLobbyRequest>, R"({"name": "n", "maxPlayers": 9})", ErrorCode::InvalidField,
       "maxPlayers: 9 is out of range 2..8"},
      {"below range", Refusal<CreateLobbyRequest>, R"({"name": "n", "maxPlayers": -1})", ErrorCode::InvalidField,
       "maxPlayers: -1 is out of range 2..8"},
      {"far above range", Refusal<CreateLobbyRequest>, R"({"name": "n", "maxPlayers": 18446744073709551615})",
       ErrorCode::InvalidField, "maxPlayers: 18446744073709551615 is out of range 2..8"},
      {"fraction", Refusal<CreateLobbyRequest>, R"({"name": "n", "maxPlayers": 2.0})", ErrorCode::InvalidField,
       "maxPlayers: not an integer"},
      {"boolean as number", Refusal<CreateLobbyRequest>, R"({"name": "n", "maxPlayers": 2, "isPrivate": 1})",
       ErrorCode::InvalidField, "isPrivate: not true or false"},
      {"empty name", Refusal<CreateLobbyRequest>, R"({"name": "", "maxPlayers": 2})", ErrorCode::InvalidField,
       "name: shorter than 1 byte"},
      {"control in name", Refusal<CreateLobbyRequest>, R"({"name": "a\tb", "maxPlayers": 2})",
       ErrorCode::InvalidField, "name: has a control character"},
      {"oversized nested text", Refusal<CreateLobbyRequest>,
       R"({"name": "n", "maxPlayers": 2, "player": {"data": {"DisplayName": {"value": ")" + std::string(2049, 'x') +
           R"(", "visibility": "public"}}}})",
       ErrorCode::InvalidField, "player.data.DisplayName.value: longer than 2048 bytes"},
      {"bad key alphabet", Refusal<CreateLobbyRequest>,
       R"({"name": "n", "maxPlayers": 2, "data": {"a b": {"value": "", "visibility": "public"}}})",
       ErrorCode::InvalidField,
       "data: key has a character outside \"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_\""},
      {"too many entries", Refusal<CreateLobbyRequest>,
       R"({"name": "n", "maxPlayers": 2, "data": )" + DataEntries(33) + "}", ErrorCode::InvalidField,
       "data: more than 32 entries"},
      {"unknown visibility", Refusal<CreateLobbyRequest>,
       R"({"name": "n", "maxPlayers": 2, "data": {"K": {"value": "", "visibility": "secret"}}})",
       ErrorCode::InvalidField, "data.K.visibility: not one of \"public\", \"member\""},
      {"unknown index", Refusal<CreateLobbyRequest>,
       R"({"name": "n", "maxPlayers": 2, "data": {"K": {"value": "", "visibility": "public", "index": "N6"}}})",
       ErrorCode::InvalidField, "data.K.index: not one of \"N1\", \"N2\", \"N3\", \"N4\", \"N5\""},
      {"player not an object", Refusal<CreateLobbyRequest>, R"({"name": "n", "maxPlayers": 2, "player": []})",
       ErrorCode::InvalidField, "player: not an object"},
      {"short password", Refusal<CreateLobbyRequest>, R"({"name": "n", "maxPlayers": 2, "password": "1234567"})",
       ErrorCode::PasswordInvalid, "password: shorter than 8 characters"},
      {"password short in characters", Refusal<JoinLobbyRequest>, R"({"password": ")" + Repeat("\xc3\xa9", 7) + "\"}",
       ErrorCode::PasswordInvalid, "password: shorter than 8 characters"},
      {"long password", Refusal<JoinByCodeRequest>,
       R"({"code": "ABC234", "password": ")" + std::string(65, 'p') + "\"}", ErrorCode::PasswordInvalid,
       "password: longer than 64 characters"},
      {"password not text", Refusal<JoinLobbyRequest>, R"({"password": 12345678})", ErrorCode::InvalidField,
       "password: not text"},
      {"look-alike in code", Refusal<JoinByCodeRequest>, R"({"code": "ABC0EF"})", ErrorCode::InvalidField,
       "code: has a character outside \"ABCDEFGHJKMNPQRSTUVWXYZ23456789\""},
      {"short code", Refusal<RelayJoinRequest>, R"({"joinCode": "ABC23"})", ErrorCode::InvalidField,
       "joinCode: shorter than 6 bytes"},
      {"unknown op", Refusal<QueryRequest>,
       R"({"count": 5, "filters": [{"field": "N1", "op": "EQ", "value": "1"}, {"field": "N1", "op": "XX", "value": "1"}]})",
       ErrorCode::InvalidField, "filters[1].op: not one of \"EQ\", \"NE\", \"GT\", \"GE\", \"LT\", \"LE\""},
      {"too many filters", Refusal<QuickJoinRequest>,
       "{\"filters\": [" + Repeat(R"({"field": "availableSlots", "op": "GE", "value": "1"},)", 10) +
           R"({"field": "N2", "op": "LT", "value": "1"}]})",
       ErrorCode::InvalidField, "filters: more than 10 items"},
      {"count zero", Refusal<QueryRequest>, R"({"count": 0})", ErrorCode::InvalidField,
       "count: 0 is out of range 1..100"},
      {"empty update name", Refusal<UpdateLobbyRequest>, R"({"name": ""})", ErrorCode::InvalidField,
       "name: shorter than 1 byte"},
      {"short update password", Refusal<UpdateLobbyRequest>, R"({"password": "short"})", ErrorCode::PasswordInvalid,
       "password: shorter than 8 characters"},
      {"update data not an entry", Refusal<UpdatePlayerRequest>, R"({"data": {"K": "v"}})", ErrorCode::InvalidField,
       "data.K: not an object"},
      {"allocation id alphabet", Refusal<UpdatePlayerRequest>, R"({"allocationId": "a/b"})", ErrorCode::InvalidField,
       "allocationId: has a character outside \"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_\""},
      {"oversized connection info", Refusal<UpdatePlayerRequest>,
       R"({"connectionInfo": ")" + std::string(513, 'c') + "\"}", ErrorCode::InvalidField,
       "connectionInfo: longer than 512 bytes"},
      {"too many connections", Refusal<RelayAllocationRequest>, R"({"maxConnections": 8})", ErrorCode::InvalidField,
       "maxConnections: 8 is out of range 1..7"},
      {"short key", Refusal<RelayAllocationResponse>,
       R"({"allocationId": "a", "key": "AAAA", "connectionData": "AAAAAAAAAAAAAAAAAAAAAA=="})",
       ErrorCode::InvalidField, "key: not base64 of 32 bytes"},
      {"key not base64", Refusal<RelayAllocationResponse>,
       R"({"allocationId": "a", "key": ")" + std::string(43, '!') + "=\"}", ErrorCode::InvalidField,
       "key: not base64 of 32 bytes"},
      {"bad endpoint port", Refusal<RelayJoinResponse>,
       R"({"allocationId": "a", "key": ")" + EncodeBase64(std::vector<std::uint8_t>(32)) +
           R"(", "connectionData": "AAAAAAAAAAAAAAAAAAAAAA==", "hostConnectionData": "AAAAAAAAAAAAAAAAAAAAAA==",
           "serverEndpoints": [{"connectionType": "udp", "host": "h", "port": 0, "secure": false, "reliable": false}]})",
       ErrorCode::InvalidField, "serverEndpoints[0].port: 0 is out of range 1..65535"},
      {"bad relay address", Refusal<RelayServer>, R"({"ipv4": "256.0.0.1", "port": 1})", ErrorCode::InvalidField,
       "ipv4: not an IPv4 address like 203.0.113.7"},
      {"bad time", Refusal<PlayerRecord>,
       R"({"id": "p", "data": {}, "allocationId": "", "connectionInfo": "", "joined": "2026-02-30T00:00:00.000Z"})",
       ErrorCode::InvalidField, "joined: not a UTC time like 2026-12-24T13:45:00.123Z"},
      {"more slots than seats", Refusal<LobbyRecord>,
       R"({"id": "l", "name": "n", "lobbyCode": "", "maxPlayers": 4, "availableSlots": 5})", ErrorCode::InvalidField,
       "availableSlots: 5 is out of range 0..4"},
      {"empty token", Refusal<SignInRequest>, R"({"profile": "p", "sessionToken": ""})", ErrorCode::InvalidField,
       "sessionToken: shorter than 1 byte"},
      {"error code out of range", Refusal<ErrorBody>, R"({"code": 10000, "message": ""})", ErrorCode::InvalidField,
       "code: 10000 is out of range 0..9999"},
  };
  for (const Case& c : cases) {
    std::optional<Error> refusal = c.read(c.body);
    // Stops the test if a body was accepted, because the next lines read the refusal.
    ASSERT_TRUE(refusal.has_value()) << c.what;
    EXPECT_EQ(refusal->code, c.code) << c.what;
    // The text is compared whole, so it fixes the path, the limit and the value quoted in it.
    EXPECT_EQ(refusal->message, c.message) << c.what;
  }
}

// Fills name, password, data and value to their limits at once, so a limit that is one too strict
// fails here. The password is made of é, which gives it twice as many bytes as characters and
// proves that characters are counted. The fields colour and extra belong to no record and must not
// disturb the reading, even when nested.
TEST(FieldReader, AcceptsTheEdgesOfEveryRangeAndIgnoresUnknownFields) {
  Result<CreateLobbyRequest> create = ParseRecord<CreateLobbyRequest>(
      R"({"name": ")" + std::string(kMaxLobbyNameBytes, 'n') + R"(", "maxPlayers": 8, "password": ")" +
      Repeat("\xc3\xa9", kMaxPasswordCharacters) + R"(", "data": )" + DataEntries(kMaxDataEntries) +
      R"(, "player": {"data": {"DisplayName": {"value": ")" + std::string(kMaxDataValueBytes, 'x') +
      R"(", "visibility": "member", "index": "N1"}}}, "colour": "red", "extra": {"deep": [[[1]]]}})");
  // Ends the test on a refusal, since everything below reads through the result.
  ASSERT_TRUE(create.ok()) << create.error().message;
  EXPECT_EQ(create->maxPlayers, 8);
  // The body does not mention isPrivate, so this is the default.
  EXPECT_FALSE(create->isPrivate);
  EXPECT_EQ(create->data.size(), kMaxDataEntries);
  // at() throws if the key is missing, where operator[] on a map would quietly add an empty entry.
  EXPECT_EQ(create->player.data.at("DisplayName").value.size(), kMaxDataValueBytes);
  EXPECT_EQ(create->player.data.at("DisplayName").visibility, Visibility::Member);

  // Optional fields may be absent or null; an update of nothing changes nothing.
  Result<UpdateLobbyRequest> update = ParseRecord<UpdateLobbyRequest>(R"({"name": null, "password": ""})");
  ASSERT_TRUE(update.ok()) << update.error().message;
  EXPECT_EQ(update->name, std::nullopt);
  // An empty password is kept as an empty text, distinct from an absent one, and is exempt from
  // the minimum of 8 characters that refuses "short" in the table above.
  EXPECT_EQ(update->password, std::string());
  EXPECT_EQ(ParseRecord<UpdateLobbyRequest>("{}")->data.size(), 0u);

  // An error body with a code this build does not know keeps the number.
  Result<ErrorBody> error = ParseRecord<ErrorBody>(R"({"code": 4242, "message": "later"})");
  ASSERT_TRUE(error.ok());
  // 4242 lies within the accepted range 0..9999, so the enum carries it as a bare number and the
  // caller can still report it.
  EXPECT_EQ(static_cast<int>(error->code), 4242);
}

}  // namespace
}  // namespace services::api
