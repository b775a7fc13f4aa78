#pragma once

#include <optional>
#include <string>
#include <string_view>

// Lobby passwords through Argon2id, a few at a time: each hash takes tens of megabytes and a
// good fraction of a second, and a burst of joins must not take the whole machine's memory.
namespace services::server::lobby::Passwords {

// The hash to store; nothing when the machine has not the memory for it now.
std::optional<std::string> Hash(std::string_view password);
// Constant-time, whatever the password holds.
bool Matches(std::string_view hash, std::string_view password);

}  // namespace services::server::lobby::Passwords
