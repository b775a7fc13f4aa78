#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace services::server {

// The server's secrets, all through libsodium: a secret is never kept, compared or logged in the
// clear, and every comparison of one takes the same time whatever it holds.
namespace Secrets {

// Random bytes as unpadded base64url text: session tokens, lobby ids.
std::string RandomText(std::size_t bytes);
// Random characters of `alphabet`, each drawn uniformly (codes people type).
std::string RandomCode(std::size_t length, std::string_view alphabet);

// A lobby password as an Argon2id hash string with its own salt and costs; nullopt when the
// machine has not the memory to hash it.
std::optional<std::string> HashPassword(std::string_view password);
bool VerifyPassword(std::string_view hash, std::string_view password);

// A fixed-length digest of a session token, kept in its place: the token itself never stays.
std::string TokenDigest(std::string_view token);
// Equality of two texts that does not stop at the first difference.
bool SameText(std::string_view a, std::string_view b);

}  // namespace Secrets

}  // namespace services::server
