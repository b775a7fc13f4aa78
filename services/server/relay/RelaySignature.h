#pragma once

#include <cstdint>
#include <vector>

#include "services/api/RelayWire.h"

namespace services::server {

// A whole BIND signed with the binder's allocation key; empty when the BIND cannot be encoded.
std::vector<std::uint8_t> SignBind(const api::relay::Bind& bind, const api::relay::AllocationKey& key);
// Whether a received BIND's HMAC holds for `key`, compared in constant time.
bool BindSignatureHolds(const api::relay::ReceivedBind& bind, const api::relay::AllocationKey& key);

}  // namespace services::server
