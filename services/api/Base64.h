#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace services::api {

// The standard alphabet with '=' padding, as relay keys and connection data travel.
std::string EncodeBase64(std::span<const std::uint8_t> bytes);
// Only the canonical form of some bytes: padded to a multiple of four, no spaces, unused bits zero.
std::optional<std::vector<std::uint8_t>> DecodeBase64(std::string_view text);

}  // namespace services::api
