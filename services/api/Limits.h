#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Every bound of the services' wire records, in one place so that the server that checks them and
// the client that keeps under them read the same numbers.
namespace services::api {

// A request body; the server refuses a larger one before parsing it.
inline constexpr std::size_t kMaxBodyBytes = 64 * 1024;
// Objects and arrays inside one another; deeper input is refused before it is built.
inline constexpr int kMaxJsonDepth = 16;

// Sign-in.
inline constexpr std::size_t kMaxProfileNameBytes = 64;
inline constexpr std::size_t kMaxSessionTokenBytes = 128;
inline constexpr std::int64_t kMaxExpiresInSeconds = 366LL * 24 * 60 * 60;

// Identifiers the server hands out (players, lobbies, allocations) travel in URL paths too, so
// they keep to letters, digits, '-' and '_'.
inline constexpr std::size_t kMaxIdBytes = 64;
inline constexpr std::string_view kIdAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Lobbies.
inline constexpr std::size_t kMaxLobbyNameBytes = 64;
inline constexpr int kMinPlayers = 2;
inline constexpr int kMaxPlayers = 8;
// Counted in characters (UTF-8 code points), not bytes: that is what a player types.
inline constexpr std::size_t kMinPasswordCharacters = 8;
inline constexpr std::size_t kMaxPasswordCharacters = 64;
inline constexpr std::size_t kMaxConnectionInfoBytes = 512;
// Version of a lobby: kept within what a double holds exactly, so any JSON reader agrees on it.
inline constexpr std::uint64_t kMaxVersion = (std::uint64_t{1} << 53) - 1;

// Data maps of lobbies and players.
inline constexpr std::size_t kMaxDataKeyBytes = 64;
inline constexpr std::string_view kDataKeyAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_";
inline constexpr std::size_t kMaxDataValueBytes = 2048;
inline constexpr std::size_t kMaxDataEntries = 32;

// Lobby codes and relay join codes: read aloud and typed by players, so no 0/O or 1/I/L.
inline constexpr std::size_t kCodeLength = 6;
inline constexpr std::string_view kCodeAlphabet = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";

// Queries.
inline constexpr int kMinQueryCount = 1;
inline constexpr int kMaxQueryCount = 100;
inline constexpr std::size_t kMaxFilters = 10;
inline constexpr std::size_t kMaxFilterValueBytes = kMaxDataValueBytes;

// Relay. A host relays for every other member of a full lobby.
inline constexpr int kMinRelayConnections = 1;
inline constexpr int kMaxRelayConnections = kMaxPlayers - 1;
inline constexpr std::size_t kRelayKeyBytes = 32;
inline constexpr std::size_t kConnectionDataBytes = 16;
inline constexpr std::size_t kMaxServerEndpoints = 8;
inline constexpr std::size_t kMaxConnectionTypeBytes = 16;
inline constexpr std::string_view kConnectionTypeAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
// A DNS name or an address literal.
inline constexpr std::size_t kMaxHostBytes = 253;
inline constexpr std::string_view kHostAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.-:";

// Error bodies.
inline constexpr int kMinErrorCode = 0;
inline constexpr int kMaxErrorCode = 9999;
inline constexpr std::size_t kMaxErrorMessageBytes = 1024;

// The event stream: one event larger than this is a broken stream, not a bigger buffer.
inline constexpr std::size_t kMaxSseEventBytes = 1024 * 1024;

}  // namespace services::api
