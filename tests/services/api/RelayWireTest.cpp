/*
 * Checks the binary relay messages BIND, BOUND and REFUSED by encoding samples, decoding them and
 * comparing both fields and raw bytes. Sample builders fill each field with its own run of values,
 * so misplaced bytes show. Further tests damage valid datagrams by length, by single field and at
 * random, and expect Decode to return nothing. Where random damage is still accepted, encoding the
 * result again must give the same datagram.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "services/api/RelayWire.h"

namespace {

namespace relay = services::api::relay;
using Bytes = std::vector<std::uint8_t>;

// A plain pattern, not computed from any message. Decode still has to accept it, since decoding
// only carries the HMAC along and checking it is left to the caller.
relay::Hmac FakeHmac() {
  relay::Hmac hmac{};
  for (std::size_t i = 0; i < hmac.size(); ++i) hmac[i] = static_cast<std::uint8_t>(0xC0 + i);
  return hmac;
}

// The byte runs do not overlap: connection data is 0x01 to 0x10, the nonce falls from 0xF0 to
// 0xE1, and a joiner's host data is 0x40 to 0x4F. A field read from the wrong offset therefore
// cannot match.
relay::Bind SampleBind(bool joiner) {
  relay::Bind bind;
  bind.allocationId = "3f1c9a0e-77b2-4d5e-9a61-0c2b8e4f6d13";
  for (std::size_t i = 0; i < 16; ++i) {
    bind.connectionData[i] = static_cast<std::uint8_t>(i + 1);
    bind.nonce[i] = static_cast<std::uint8_t>(0xF0 - i);
  }
  if (joiner) {
    relay::ConnectionData host{};
    for (std::size_t i = 0; i < 16; ++i) host[i] = static_cast<std::uint8_t>(0x40 + i);
    bind.hostConnectionData = host;
  }
  bind.unixSeconds = -2;  // sign and width both show in the bytes
  return bind;
}

// Gives nullptr both for a refused datagram and for another kind of message. The pointer reaches
// into the argument, so the optional must outlive any use of it.
const relay::ReceivedBind* AsBind(const std::optional<relay::Message>& message) {
  return message ? std::get_if<relay::ReceivedBind>(&*message) : nullptr;
}

TEST(RelayWire, BindsOfBothRolesRoundTripWithTheirSignedBytesAndHmac) {
  for (bool joiner : {false, true}) {
    relay::Bind bind = SampleBind(joiner);
    relay::Hmac hmac = FakeHmac();
    Bytes wire = relay::EncodeBind(bind, hmac);
    // The id has 36 characters, so a host's BIND takes 116 bytes and a joiner's 132. The 16 extra
    // bytes are the host's connection data.
    ASSERT_EQ(wire.size(), (joiner ? 96u : 80u) + bind.allocationId.size());
    // The layout's fixed points: header, role, length, then time as little-endian two's complement.
    EXPECT_EQ(Bytes(wire.begin(), wire.begin() + 8),
              (Bytes{0xAE, 0x52, 0x4C, 0x59, 1, 1, joiner ? std::uint8_t{1} : std::uint8_t{0},
                     static_cast<std::uint8_t>(bind.allocationId.size())}));
    // The time follows the connection data: offset 60 for a host, 76 for a joiner.
    std::size_t timeAt = 8 + bind.allocationId.size() + (joiner ? 32 : 16);
    EXPECT_EQ(Bytes(wire.begin() + timeAt, wire.begin() + timeAt + 8), Bytes({0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));

    std::optional<relay::Message> decoded = relay::Decode(wire);
    const relay::ReceivedBind* got = AsBind(decoded);
    ASSERT_NE(got, nullptr) << "joiner " << joiner;
    EXPECT_EQ(got->bind.allocationId, bind.allocationId);
    EXPECT_EQ(got->bind.connectionData, bind.connectionData);
    EXPECT_EQ(got->bind.hostConnectionData, bind.hostConnectionData);
    EXPECT_EQ(got->bind.unixSeconds, bind.unixSeconds);
    EXPECT_EQ(got->bind.nonce, bind.nonce);
    // The signed bytes found in the datagram must equal those rebuilt from the fields, or a
    // receiver would check an HMAC over different bytes than the sender signed.
    EXPECT_EQ(Bytes(got->signedBytes.begin(), got->signedBytes.end()), relay::BindSignedBytes(bind));
    EXPECT_EQ(Bytes(got->hmac.begin(), got->hmac.end()), Bytes(hmac.begin(), hmac.end()));
  }
}

TEST(RelayWire, AnswersRoundTripWithTheNonceTheyAnswer) {
  relay::Nonce nonce = SampleBind(false).nonce;
  Bytes bound = relay::EncodeBound({nonce});
  // Six header bytes and the 16-byte nonce. REFUSED below has one more byte, the reason, at offset
  // 6.
  ASSERT_EQ(bound.size(), 22u);
  std::optional<relay::Message> decodedBound = relay::Decode(bound);
  ASSERT_TRUE(decodedBound && std::holds_alternative<relay::Bound>(*decodedBound));
  EXPECT_EQ(std::get<relay::Bound>(*decodedBound).nonce, nonce);

  Bytes refused = relay::EncodeRefused({relay::Refusal::ReplayedNonce, nonce});
  ASSERT_EQ(refused.size(), 23u);
  std::optional<relay::Message> decodedRefused = relay::Decode(refused);
  ASSERT_TRUE(decodedRefused && std::holds_alternative<relay::Refused>(*decodedRefused));
  EXPECT_EQ(std::get<relay::Refused>(*decodedRefused).reason, relay::Refusal::ReplayedNonce);
  EXPECT_EQ(std::get<relay::Refused>(*decodedRefused).nonce, nonce);
}

TEST(RelayWire, EveryTruncationAndEveryOversizeIsRefused) {
  for (bool joiner : {false, true}) {
    Bytes wire = relay::EncodeBind(SampleBind(joiner), FakeHmac());
    for (std::size_t length = 0; length < wire.size(); ++length) {
      EXPECT_FALSE(relay::Decode(std::span(wire).first(length))) << "joiner " << joiner << " cut to " << length;
    }
    // With 16 more bytes a host's BIND is exactly as long as a joiner's, 132, so the length must
    // be judged together with the role byte.
    for (std::size_t extra : {1u, 16u, 1400u}) {
      Bytes longer = wire;
      longer.resize(wire.size() + extra, 0);
      EXPECT_FALSE(relay::Decode(longer)) << "joiner " << joiner << " with " << extra << " more";
    }
  }
  // One more byte gives BOUND the length of a REFUSED, and the cut to 22 below does the reverse,
  // so the kind has to settle which length is right.
  Bytes bound = relay::EncodeBound({});
  bound.push_back(0);
  EXPECT_FALSE(relay::Decode(bound));
  Bytes refused = relay::EncodeRefused({});
  EXPECT_FALSE(relay::Decode(std::span(refused).first(22)));
}

TEST(RelayWire, FieldsOutOfRangeAreRefused) {
  struct Case {
    const char* what;
    std::size_t at;  // byte of a host BIND to set
    std::uint8_t value;
  };
  // Each case changes one byte of a valid host BIND. An id length of 64, for example, would need
  // 144 bytes where the datagram has 116.
  const Case cases[] = {
      {"magic", 0, 0xAF},
      {"magic's last byte", 3, 0x58},
      {"version", 4, 2},
      {"kind zero", 5, 0},
      {"kind unknown", 5, 4},
      {"role unknown", 6, 2},
      {"role joiner without host connection data", 6, 1},
      {"id length zero", 7, 0},
      {"id length longer than the datagram", 7, 64},
      {"id with a space", 8, ' '},
      {"id with a control character", 9, 0x07},
      {"id with a byte over ASCII", 10, 0xE9},
  };
  Bytes wire = relay::EncodeBind(SampleBind(false), FakeHmac());
  // Shows that the unchanged datagram is accepted, so each refusal below comes from the one
  // changed byte.
  ASSERT_TRUE(AsBind(relay::Decode(wire)));
  for (const Case& c : cases) {
    Bytes broken = wire;
    broken[c.at] = c.value;
    EXPECT_FALSE(relay::Decode(broken)) << c.what;
  }
  Bytes refused = relay::EncodeRefused({relay::Refusal::BadSignature, {}});
  for (std::uint8_t reason : {std::uint8_t{0}, std::uint8_t{9}, std::uint8_t{255}}) {
    refused[6] = reason;
    EXPECT_FALSE(relay::Decode(refused)) << "reason " << int(reason);
  }

  // One character over the limit makes the encoder return an empty vector. Removing it leaves an
  // id of exactly the maximum length, which must still decode.
  relay::Bind tooLong = SampleBind(false);
  tooLong.allocationId.assign(relay::kAllocationIdMaxLength + 1, 'a');
  EXPECT_TRUE(relay::EncodeBind(tooLong, FakeHmac()).empty());
  tooLong.allocationId.pop_back();
  EXPECT_TRUE(AsBind(relay::Decode(relay::EncodeBind(tooLong, FakeHmac()))));
}

TEST(RelayWire, RandomAndMangledDatagramsNeverCrashAndAreReadOnlyAsWhatTheyEncode) {
  // A fixed seed makes each run draw the same sequence, so the round number in a failure message
  // is enough to find the datagram again.
  std::mt19937 random(20261224);
  auto byte = [&] { return static_cast<std::uint8_t>(random() & 0xFF); };
  // Plain noise: the magic alone makes a match hopeless.
  for (int round = 0; round < 20000; ++round) {
    Bytes noise(random() % 200);
    for (std::uint8_t& b : noise) b = byte();
    EXPECT_FALSE(relay::Decode(noise));
  }
  // Noise behind a true header, and real messages with bytes changed, cut or added: whatever is
  // accepted must encode back to exactly the datagram, so nothing is read that was not written.
  const Bytes seeds[] = {relay::EncodeBind(SampleBind(false), FakeHmac()),
                         relay::EncodeBind(SampleBind(true), FakeHmac()), relay::EncodeBound({}),
                         relay::EncodeRefused({relay::Refusal::StaleTime, {}})};
  int accepted = 0;
  for (int round = 0; round < 50000; ++round) {
    Bytes datagram = seeds[random() % 4];
    switch (random() % 4) {
      case 0:
        // Keeps the six header bytes and fills the rest with noise, for a total length of 6 to 185
        // bytes.
        datagram.resize(6 + random() % 180);
        for (std::size_t i = 6; i < datagram.size(); ++i) datagram[i] = byte();
        break;
      case 1:
        // A changed byte in the nonce, time or HMAC leaves a well-formed message, so this case can
        // lead to accepted datagrams.
        for (int flips = 1 + random() % 3; flips > 0; --flips) datagram[random() % datagram.size()] = byte();
        break;
      case 2:
        datagram.resize(random() % datagram.size());
        break;
      default:
        datagram.push_back(byte());
        break;
    }
    std::optional<relay::Message> message = relay::Decode(datagram);
    if (!message) continue;
    ++accepted;
    Bytes again;
    if (const auto* bind = std::get_if<relay::ReceivedBind>(&*message)) {
      again = relay::EncodeBind(bind->bind, bind->hmac);
    } else if (const auto* bound = std::get_if<relay::Bound>(&*message)) {
      again = relay::EncodeBound(*bound);
    } else {
      // Takes whatever is left of the variant. std::get throws if that is not a Refused, so a new
      // message kind needs its own branch above.
      again = relay::EncodeRefused(std::get<relay::Refused>(*message));
    }
    ASSERT_EQ(again, datagram) << "round " << round;
  }
  EXPECT_GT(accepted, 0);  // the mangling does reach the decoder's accepting paths
}

}  // namespace
