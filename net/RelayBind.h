#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The game's side of binding to the relay: the BIND a peer sends from its ENet socket, and the
// BOUND or REFUSED the relay answers. The byte layout is the relay's own, kept with the services
// in services/api/RelayWire.cpp; this layer stands on the engine alone, so it writes the same
// bytes itself, and a test binds through a real relay to hold the two together.
namespace net::relay {

using ConnectionData = std::array<std::uint8_t, 16>;
using Nonce = std::array<std::uint8_t, 16>;
using Key = std::array<std::uint8_t, 32>;

inline constexpr std::array<std::uint8_t, 4> kMagic = {0xAE, 0x52, 0x4C, 0x59};
inline constexpr std::uint8_t kVersion = 1;
inline constexpr std::size_t kAllocationIdMaxLength = 64;

struct Bind {
  std::string allocationId;  // 1..64 printable ASCII
  ConnectionData connectionData{};
  std::optional<ConnectionData> hostConnectionData;  // a joiner's only
  std::int64_t unixSeconds = 0;
  Nonce nonce{};
};

// A signed BIND; empty when the allocation id cannot travel.
std::vector<std::uint8_t> EncodeBind(const Bind& bind, const Key& key);

struct Answer {
  bool bound = false;
  std::uint8_t refusal = 0;  // when not bound; the relay's fixed reason values
  Nonce nonce{};
};

// Whether a datagram is one of the relay's (magic and version), however the rest reads: such a
// datagram never reaches ENet.
bool StartsAsRelayMessage(std::span<const std::uint8_t> datagram);
// BOUND or REFUSED, or nothing for anything else.
std::optional<Answer> DecodeAnswer(std::span<const std::uint8_t> datagram);
std::string_view RefusalText(std::uint8_t reason);

}  // namespace net::relay
