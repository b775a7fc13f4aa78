#include "net/RelayBind.h"

#include <sodium.h>

#include "net/Wire.h"

namespace net::relay {

// magic AE 52 4C 59 | u8 version 1 | u8 kind (1 BIND, 2 BOUND, 3 REFUSED), then
//   BIND:    u8 role (0 host, 1 joiner) | u8 N | N bytes allocation id | 16 own connection data
//            | [16 host connection data, joiner only] | i64 unix seconds | 16 nonce
//            | 32 HMAC-SHA256 over every byte before it, keyed with the allocation key
//   BOUND:   16 nonce of the BIND it answers
//   REFUSED: u8 reason | 16 nonce

namespace {

constexpr std::uint8_t kBind = 1;
constexpr std::uint8_t kBound = 2;
constexpr std::uint8_t kRefused = 3;

bool CanTravel(std::string_view id) {
  if (id.empty() || id.size() > kAllocationIdMaxLength) return false;
  for (char c : id) {
    if (c < 0x21 || c > 0x7E) return false;
  }
  return true;
}

}  // namespace

std::vector<std::uint8_t> EncodeBind(const Bind& bind, const Key& key) {
  if (!CanTravel(bind.allocationId)) return {};
  WireWriter w;
  w.Raw(kMagic);
  w.U8(kVersion);
  w.U8(kBind);
  w.U8(bind.hostConnectionData ? 1 : 0);
  w.U8(static_cast<std::uint8_t>(bind.allocationId.size()));
  w.Raw(std::span(reinterpret_cast<const std::uint8_t*>(bind.allocationId.data()), bind.allocationId.size()));
  w.Raw(bind.connectionData);
  if (bind.hostConnectionData) w.Raw(*bind.hostConnectionData);
  const auto time = static_cast<std::uint64_t>(bind.unixSeconds);
  w.U32(static_cast<std::uint32_t>(time));
  w.U32(static_cast<std::uint32_t>(time >> 32));
  w.Raw(bind.nonce);
  std::vector<std::uint8_t> out = w.Take();
  std::array<std::uint8_t, crypto_auth_hmacsha256_BYTES> mac{};
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, key.data(), key.size());
  crypto_auth_hmacsha256_update(&state, out.data(), out.size());
  crypto_auth_hmacsha256_final(&state, mac.data());
  out.insert(out.end(), mac.begin(), mac.end());
  return out;
}

bool StartsAsRelayMessage(std::span<const std::uint8_t> datagram) {
  if (datagram.size() < 6) return false;
  for (std::size_t i = 0; i < kMagic.size(); ++i) {
    if (datagram[i] != kMagic[i]) return false;
  }
  return datagram[4] == kVersion;
}

std::optional<Answer> DecodeAnswer(std::span<const std::uint8_t> datagram) {
  if (!StartsAsRelayMessage(datagram)) return std::nullopt;
  WireReader r(datagram.subspan(5));
  auto kind = r.U8();
  Answer answer;
  if (kind == kBound) {
    answer.bound = true;
  } else if (kind == kRefused) {
    auto reason = r.U8();
    if (!reason) return std::nullopt;
    answer.refusal = *reason;
  } else {
    return std::nullopt;
  }
  auto nonce = r.Raw(answer.nonce.size());
  if (!nonce || !r.atEnd()) return std::nullopt;
  std::copy(nonce->begin(), nonce->end(), answer.nonce.begin());
  return answer;
}

std::string_view RefusalText(std::uint8_t reason) {
  switch (reason) {
    case 1: return "unknown allocation";
    case 2: return "bad signature";
    case 3: return "stale time";
    case 4: return "replayed nonce";
    case 5: return "wrong host";
    case 6: return "wrong port";
    case 7: return "wrong connection data";
    case 8: return "too many binds";
    default: return "unknown reason";
  }
}

}  // namespace net::relay
