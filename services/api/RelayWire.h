#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The relay's own datagrams: BIND from a game socket, BOUND or REFUSED back. They share the
// relay ports with the players' ENet traffic, so each starts with a magic and a version that no
// ENet datagram of ours begins with. The layouts are written beside the encoders in
// RelayWire.cpp. The HMAC is computed and checked by the callers, which hold the crypto.
namespace services::api::relay {

using ConnectionData = std::array<std::uint8_t, 16>;
using AllocationKey = std::array<std::uint8_t, 32>;
using Nonce = std::array<std::uint8_t, 16>;
using Hmac = std::array<std::uint8_t, 32>;

inline constexpr std::array<std::uint8_t, 4> kMagic = {0xAE, 0x52, 0x4C, 0x59};
inline constexpr std::uint8_t kVersion = 1;
inline constexpr std::size_t kAllocationIdMaxLength = 64;

// Values travel: fixed once chosen.
enum class Kind : std::uint8_t { Bind = 1, Bound = 2, Refused = 3 };
enum class Role : std::uint8_t { Host = 0, Joiner = 1 };
enum class Refusal : std::uint8_t {
  UnknownAllocation = 1,    // no such allocation on this relay
  BadSignature = 2,         // the HMAC does not hold with the allocation's key
  StaleTime = 3,            // the BIND's time is more than the window off the relay's clock
  ReplayedNonce = 4,        // the nonce was used before, from another address
  WrongHost = 5,            // a joiner naming other connection data than its host's, or a role mismatch
  WrongPort = 6,            // sent to a port that is not the one the allocation binds at
  WrongConnectionData = 7,  // the binder's own connection data is not its allocation's
  TooManyBinds = 8,         // more BINDs within the window than the relay keeps nonces for
};
std::string_view ToString(Refusal refusal);

struct Bind {
  std::string allocationId;
  ConnectionData connectionData{};
  std::optional<ConnectionData> hostConnectionData;  // a joiner's only
  std::int64_t unixSeconds = 0;
  Nonce nonce{};

  Role role() const { return hostConnectionData ? Role::Joiner : Role::Host; }
};

// A BIND as read off the wire, with the spans the HMAC check needs; they point into the datagram.
struct ReceivedBind {
  Bind bind;
  std::span<const std::uint8_t> signedBytes;
  std::span<const std::uint8_t, 32> hmac;
};
struct Bound {
  Nonce nonce{};  // of the BIND it answers
};
struct Refused {
  Refusal reason = Refusal::UnknownAllocation;
  Nonce nonce{};
};
using Message = std::variant<ReceivedBind, Bound, Refused>;

// The bytes the binder signs: everything of the BIND before its HMAC. Empty when the allocation
// id is empty, too long or not printable ASCII.
std::vector<std::uint8_t> BindSignedBytes(const Bind& bind);
// A whole BIND: the signed bytes followed by the HMAC over them.
std::vector<std::uint8_t> EncodeBind(const Bind& bind, std::span<const std::uint8_t, 32> hmac);
std::vector<std::uint8_t> EncodeBound(const Bound& bound);
std::vector<std::uint8_t> EncodeRefused(const Refused& refused);

// Whether a datagram starts as a relay message does (magic and version), whatever follows.
bool StartsAsRelayMessage(std::span<const std::uint8_t> datagram);
// One of the three messages, or nothing when the datagram is not exactly one of them: wrong magic
// or version, unknown kind, role or reason, a length out of range, truncated or with bytes left.
std::optional<Message> Decode(std::span<const std::uint8_t> datagram);

// Reads little-endian fields off a span and never past its end: once a read would, every read
// after it fails too, so a decoder checks once at the end.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::optional<std::uint8_t> U8();
  std::optional<std::uint64_t> U64();
  std::optional<std::span<const std::uint8_t>> Bytes(std::size_t count);
  template <std::size_t N>
  std::optional<std::array<std::uint8_t, N>> Array() {
    std::optional<std::span<const std::uint8_t>> raw = Bytes(N);
    if (!raw) return std::nullopt;
    std::array<std::uint8_t, N> out{};
    for (std::size_t i = 0; i < N; ++i) out[i] = (*raw)[i];
    return out;
  }

  std::size_t offset() const { return offset_; }
  bool failed() const { return failed_; }
  bool atEnd() const { return !failed_ && offset_ == bytes_.size(); }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t offset_ = 0;
  bool failed_ = false;
};

}  // namespace services::api::relay
