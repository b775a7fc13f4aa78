/*
 * Issues relay allocations and join codes by pairing two collaborators: the relay server opens a
 * UDP port per allocation, and the store keeps its record. Both kinds of allocation follow the
 * same order: random id, key and connection data, then a port, then the store, since the record
 * carries the endpoint. Whatever fails after the port is open closes it again, so a refused
 * request leaves no port behind. The class holds no state beyond its two references, which must
 * outlive it.
 */
#include "services/server/relay/RelayService.h"

#include <sodium.h>

#include <cstdio>

namespace services::server {

namespace {

using api::ErrorCode;

// An id of the usual 8-4-4-4-12 hexadecimal form, random (version 4).
std::string NewAllocationId() {
  std::uint8_t bytes[16];
  randombytes_buf(bytes, sizeof(bytes));
  // The top four bits of byte 6 become the version and the top two of byte 8 the variant: a random
  // 0xAB turns into 0x4B, and 0xFF into 0xBF.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
  char text[37];
  std::snprintf(text, sizeof(text), "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", bytes[0],
                bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
  return text;
}

template <std::size_t N>
std::array<std::uint8_t, N> RandomBytes() {
  std::array<std::uint8_t, N> out{};
  randombytes_buf(out.data(), out.size());
  return out;
}

std::string NewJoinCode() {
  std::string code;
  for (std::size_t i = 0; i < RelayService::kJoinCodeLength; ++i) {
    // Draws without bias. A random byte modulo 31 would favour the first eight letters, since 256
    // = 8 * 31 + 8.
    code += RelayService::kJoinCodeAlphabet[randombytes_uniform(RelayService::kJoinCodeAlphabet.size())];
  }
  return code;
}

}  // namespace

RelayService::RelayService(AllocationStore& store, RelayServer& relay) : store_(store), relay_(relay) {
  // Idempotent; randombytes needs it before the first call.
  [[maybe_unused]] int ready = sodium_init();
}

RelayResult<HostAllocation> RelayService::CreateAllocation(int maxConnections) {
  if (maxConnections < kMinConnections || maxConnections > kMaxConnections)
    return {ErrorCode::InvalidField, "maxConnections must lie between 1 and 16"};
  AllocationRecord record;
  record.id = NewAllocationId();
  record.key = RandomBytes<32>();
  record.connectionData = RandomBytes<16>();
  record.maxConnections = maxConnections;
  std::optional<std::uint16_t> port = relay_.OpenAllocation(record.id);
  if (!port) return {ErrorCode::RelayUnavailable, "no relay port is free"};
  record.endpoint = {relay_.PublicHost(), *port};
  if (!store_.AddHost(record)) {
    relay_.CloseAllocation(record.id);
    return {ErrorCode::Internal, "the allocation could not be stored"};
  }
  return HostAllocation{record.id, record.key, record.connectionData, record.endpoint};
}

RelayResult<std::string> RelayService::JoinCodeFor(std::string_view allocationId) {
  // Codes are drawn until one is free; with 31^6 of them a second draw is already rare.
  for (int attempt = 0; attempt < 32; ++attempt) {
    // The fresh code is only a proposal. The code in the answer is the one returned, so a host
    // that already has one keeps it. Any outcome but the two below leads to another draw.
    JoinCodeAnswer answer = store_.AssignJoinCode(allocationId, NewJoinCode());
    if (answer.outcome == JoinCodeOutcome::Holds) return answer.code;
    if (answer.outcome == JoinCodeOutcome::NoSuchHost) return {ErrorCode::AllocationNotFound, "no such host allocation"};
  }
  return {ErrorCode::Internal, "no free join code was found"};
}

RelayResult<JoinAllocation> RelayService::Join(std::string_view joinCode) {
  std::string code(joinCode);
  for (char& c : code) {
    // Codes are made of capitals and digits, so "abc234" is looked up as "ABC234". Other
    // characters stay as they are.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  std::optional<std::string> hostId = store_.FindHostByJoinCode(code);
  // Two separate store calls, so the host may be gone by the second; that gives the same error as
  // an unknown code.
  std::optional<AllocationRecord> host = hostId ? store_.Find(*hostId) : std::nullopt;
  if (!host) return {ErrorCode::JoinCodeNotFound, "no allocation has that join code"};
  // Turns away a full host before a port is spent on it: with a maximum of 2 and two joiners, 2 >=
  // 2 refuses. AddJoiner still has the last word, because another join may get in between.
  if (static_cast<int>(store_.JoinersOf(host->id).size()) >= host->maxConnections)
    return {ErrorCode::AllocationFull, "the host takes no more joiners"};

  AllocationRecord joiner;
  joiner.id = NewAllocationId();
  joiner.key = RandomBytes<32>();
  joiner.connectionData = RandomBytes<16>();
  joiner.hostAllocationId = host->id;
  std::optional<std::uint16_t> port = relay_.OpenAllocation(joiner.id);
  if (!port) return {ErrorCode::RelayUnavailable, "no relay port is free"};
  joiner.endpoint = {relay_.PublicHost(), *port};
  switch (store_.AddJoiner(joiner)) {
    case JoinerAdmission::Added:
      // The endpoint handed out is the host's, where the joiner sends its BIND; the joiner's own
      // port stays in its record.
      return JoinAllocation{joiner.id, joiner.key, joiner.connectionData, host->connectionData, host->endpoint};
    case JoinerAdmission::Full:
      relay_.CloseAllocation(joiner.id);
      return {ErrorCode::AllocationFull, "the host takes no more joiners"};
    case JoinerAdmission::HostGone:
      break;
  }
  relay_.CloseAllocation(joiner.id);
  return {ErrorCode::JoinCodeNotFound, "no allocation has that join code"};
}

}  // namespace services::server
