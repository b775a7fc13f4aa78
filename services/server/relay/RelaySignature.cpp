/*
 * Signs outgoing BINDs and checks received ones with HMAC-SHA-256 under the allocation's key.
 */
#include "services/server/relay/RelaySignature.h"

#include <sodium.h>

namespace services::server {

// The libsodium calls take bare pointers, so a key or HMAC of another size must fail to compile
// rather than overrun.
static_assert(crypto_auth_hmacsha256_KEYBYTES == std::tuple_size_v<api::relay::AllocationKey>);
static_assert(crypto_auth_hmacsha256_BYTES == std::tuple_size_v<api::relay::Hmac>);

std::vector<std::uint8_t> SignBind(const api::relay::Bind& bind, const api::relay::AllocationKey& key) {
  std::vector<std::uint8_t> signedBytes = api::relay::BindSignedBytes(bind);
  if (signedBytes.empty()) return {};
  api::relay::Hmac hmac{};
  crypto_auth_hmacsha256(hmac.data(), signedBytes.data(), signedBytes.size(), key.data());
  return api::relay::EncodeBind(bind, hmac);
}

bool BindSignatureHolds(const api::relay::ReceivedBind& bind, const api::relay::AllocationKey& key) {
  // Checks the signed bytes the message carries, without encoding it again. libsodium returns 0
  // for a match.
  return crypto_auth_hmacsha256_verify(bind.hmac.data(), bind.signedBytes.data(), bind.signedBytes.size(),
                                       key.data()) == 0;
}

}  // namespace services::server
