#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "services/api/ErrorCodes.h"
#include "services/api/RelayWire.h"
#include "services/server/relay/AllocationStore.h"
#include "services/server/relay/RelayServer.h"

namespace services::server {

// A value, or the error a route answers with instead.
template <class T>
class RelayResult {
 public:
  RelayResult(T value) : state_(std::move(value)) {}
  RelayResult(api::ErrorCode code, std::string message) : state_(Failure{code, std::move(message)}) {}

  bool ok() const { return std::holds_alternative<T>(state_); }
  explicit operator bool() const { return ok(); }
  const T& value() const { return std::get<T>(state_); }
  T& value() { return std::get<T>(state_); }
  // Meaningful only when not ok().
  api::ErrorCode error() const { return std::get<Failure>(state_).code; }
  const std::string& message() const { return std::get<Failure>(state_).message; }

 private:
  struct Failure {
    api::ErrorCode code;
    std::string message;
  };
  std::variant<T, Failure> state_;
};

struct HostAllocation {
  std::string allocationId;
  api::relay::AllocationKey key{};
  api::relay::ConnectionData connectionData{};
  RelayEndpoint endpoint;  // where the host binds, and where its joiners reach it
};

struct JoinAllocation {
  std::string allocationId;
  api::relay::AllocationKey key{};
  api::relay::ConnectionData connectionData{};
  api::relay::ConnectionData hostConnectionData{};
  RelayEndpoint endpoint;  // the host's
};

// What the relay routes call: allocations for hosts, join codes, and joins. Safe from any thread.
class RelayService {
 public:
  static constexpr int kMinConnections = 1;
  static constexpr int kMaxConnections = 16;
  // Join codes avoid the characters that read alike (I and 1, O and 0, L).
  static constexpr std::string_view kJoinCodeAlphabet = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";
  static constexpr std::size_t kJoinCodeLength = 6;

  RelayService(AllocationStore& store, RelayServer& relay);

  // A host's allocation taking up to `maxConnections` joiners (1..16).
  RelayResult<HostAllocation> CreateAllocation(int maxConnections);
  // The host allocation's join code; the same code every time.
  RelayResult<std::string> JoinCodeFor(std::string_view allocationId);
  // A joiner's own allocation at the host that holds `joinCode` (letters in either case).
  RelayResult<JoinAllocation> Join(std::string_view joinCode);

 private:
  AllocationStore& store_;
  RelayServer& relay_;
};

}  // namespace services::server
