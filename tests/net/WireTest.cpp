/*
 * Checks the network message codec and the relay handshake at byte level. Parameterized suites
 * push sample messages through net::Encode and net::Decode, then feed Decode hand-built bytes it
 * must refuse; fixed byte lists pin the layout, which a round trip alone would not notice
 * changing. The last test runs the client's relay code against the server's own encoder, decoder
 * and signature check, so both sides must agree. The tests share no state, and their inputs are
 * fixed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "net/RelayBind.h"
#include "net/Wire.h"
#include "services/api/RelayWire.h"
#include "services/server/relay/RelaySignature.h"

namespace {

using net::Bytes;

struct RoundTrip {
  std::string name;
  net::Message message;
};

class WireRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

// Messages are compared through their encoded bytes and variant index, so the message types need
// no equality operator.
TEST_P(WireRoundTrip, DecodesToWhatWasEncodedAndRefusesEveryTruncationAndExtraByte) {
  const Bytes bytes = net::Encode(GetParam().message);
  std::optional<net::Message> back = net::Decode(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(net::Encode(*back), bytes);
  EXPECT_EQ(back->index(), GetParam().message.index());
  // Starts at zero, so the empty buffer is refused too, and stops one byte short of the full
  // message.
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    EXPECT_FALSE(net::Decode(std::span(bytes.data(), n))) << "cut at " << n;
  }
  Bytes longer = bytes;
  longer.push_back(0);
  EXPECT_FALSE(net::Decode(longer));
}

// The two flags differ, so swapping them would alter the bytes, and the variables cover both a
// four-byte value and an empty one.
net::Spawn ASpawn() {
  net::Spawn s;
  s.networkId = 9;
  s.templateName = "Puck";
  s.owner = 2;
  s.playerObject = true;
  s.destroyWithScene = false;
  s.position = {1, 2, 3};
  s.scale = {2, 2, 2};
  s.variables = {{0, 1, {1, 2, 3, 4}}, {1, 0, {}}};
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Messages, WireRoundTrip,
    ::testing::Values(RoundTrip{"Welcome", net::Welcome{3}}, RoundTrip{"Spawn", ASpawn()},
                      RoundTrip{"Despawn", net::Despawn{4}},
                      RoundTrip{"Variables", net::Variables{5, {{0, 0, {7, 0, 0, 0}}}}},
                      RoundTrip{"Call", net::Call{6, 1, 4120540148u, {1, 2}}},
                      RoundTrip{"Transforms", net::Transforms{10, {{1, {1, 2, 0}, std::nullopt}, {2, {0, 0, 0}, engine::Vector3{1, 1, 1}}}}}),
    [](const auto& info) { return info.param.name; });

// The call reads as kind 5, id 1 in four bytes, index 2 in one, then 1631145334 (0x61394D76) low
// byte first, a two-byte payload length of 1 and the payload 9.
TEST(Wire, TheLayoutIsLittleEndianAsWritten) {
  EXPECT_EQ(net::Encode(net::Welcome{0x01020304}), (Bytes{1, 4, 3, 2, 1}));
  EXPECT_EQ(net::Encode(net::Call{1, 2, 1631145334u, {9}}),
            (Bytes{5, 1, 0, 0, 0, 2, 0x76, 0x4D, 0x39, 0x61, 1, 0, 9}));
}

struct Refused {
  std::string name;
  Bytes bytes;
};
class WireRefuses : public ::testing::TestWithParam<Refused> {};

TEST_P(WireRefuses, AMessageOutOfItsRangesDoesNotDecode) { EXPECT_FALSE(net::Decode(GetParam().bytes)); }

// Writes a spawn field by field instead of through Encode, so a test can set a name length, flag
// bits or float that is out of range while the rest stays well formed.
Bytes SpawnWith(std::uint8_t nameLength, std::uint8_t flags, float x) {
  net::WireWriter w;
  w.U8(2);
  w.U32(1);
  w.U8(nameLength);
  for (int i = 0; i < nameLength; ++i) w.U8('a');
  w.U32(0);
  w.U8(flags);
  for (float f : {x, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f}) w.F32(f);
  w.U8(0);
  return w.Take();
}

// Lengths are two bytes, low byte first: 0x01, 0x04 stands for 1025.
INSTANTIATE_TEST_SUITE_P(
    Cases, WireRefuses,
    ::testing::Values(Refused{"Empty", {}}, Refused{"UnknownKind", {0x7F, 0, 0, 0, 0}},
                      Refused{"WelcomeToTheHostsOwnId", {1, 0, 0, 0, 0}},
                      Refused{"EmptyTemplateName", SpawnWith(0, 0, 0)},
                      Refused{"TemplateNameTooLong", SpawnWith(65, 0, 0)},
                      Refused{"UnknownSpawnFlag", SpawnWith(4, 4, 0)},
                      Refused{"NotFinitePosition", SpawnWith(4, 0, std::numeric_limits<float>::quiet_NaN())},
                      Refused{"InfinitePosition", SpawnWith(4, 0, std::numeric_limits<float>::infinity())},
                      Refused{"NoVariables", {4, 1, 0, 0, 0, 0}},
                      Refused{"ValueTooLong", {4, 1, 0, 0, 0, 1, 0, 0, 0x01, 0x04}},
                      Refused{"PayloadTooLong", {5, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0x01, 0x04}},
                      Refused{"NoTransforms", {6, 1, 0, 0, 0, 0}},
                      Refused{"TooManyTransforms", {6, 1, 0, 0, 0, 49}}),
    [](const auto& info) { return info.param.name; });

// Also the control for the refused spawns: the same builder yields a decodable message with a
// 64-byte name and both low flag bits set, whereas 65 bytes or flag 4 is refused.
TEST(Wire, AcceptsTheLongestTemplateName) { EXPECT_TRUE(net::Decode(SpawnWith(64, 3, 0))); }

// Our BIND is the relay's own, byte for byte, and its answers read the same.
TEST(RelayBind, IsByteForByteWhatTheRelayReads) {
  namespace wire = services::api::relay;
  net::relay::Key key{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i * 7);
  // The two marks sit at different offsets, so exchanging own and host data would change the
  // encoded bytes.
  net::relay::ConnectionData own{};
  own[0] = 1;
  net::relay::ConnectionData host{};
  host[15] = 2;
  net::relay::Nonce nonce{};
  nonce[3] = 9;
  // Covers both forms of the message, without and with the host's connection data.
  for (bool joiner : {false, true}) {
    net::relay::Bind ours{"alloc-1", own, joiner ? std::optional(host) : std::nullopt, 1700000000, nonce};
    Bytes bytes = net::relay::EncodeBind(ours, key);
    wire::Bind theirs{"alloc-1", own, joiner ? std::optional(host) : std::nullopt, 1700000000, nonce};
    EXPECT_EQ(bytes, services::server::SignBind(theirs, key));
    auto decoded = wire::Decode(bytes);
    // Must stop the test on failure, since std::get below throws if another alternative is held.
    ASSERT_TRUE(decoded && std::holds_alternative<wire::ReceivedBind>(*decoded));
    EXPECT_TRUE(services::server::BindSignatureHolds(std::get<wire::ReceivedBind>(*decoded), key));
  }
  EXPECT_TRUE(net::relay::EncodeBind({"", own, std::nullopt, 0, nonce}, key).empty());

  // Answers travel the other way, so here the relay's code encodes and the client's decodes.
  auto bound = net::relay::DecodeAnswer(wire::EncodeBound({nonce}));
  ASSERT_TRUE(bound);
  EXPECT_TRUE(bound->bound);
  EXPECT_EQ(bound->nonce, nonce);
  auto refused = net::relay::DecodeAnswer(wire::EncodeRefused({wire::Refusal::StaleTime, nonce}));
  ASSERT_TRUE(refused);
  EXPECT_FALSE(refused->bound);
  EXPECT_EQ(net::relay::RefusalText(refused->refusal), "stale time");
  Bytes cut = wire::EncodeBound({nonce});
  cut.pop_back();
  EXPECT_FALSE(net::relay::DecodeAnswer(cut));
}

}  // namespace
