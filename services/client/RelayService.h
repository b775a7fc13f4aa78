#pragma once

#include <string>

#include "engine/routine/Task.h"
#include "services/api/Records.h"

namespace services::client {

class HttpTransport;

// The relay service: an allocation for a host, its join code, and a joiner's allocation by that
// code, as tasks finished on the main thread. The transport must be signed in.
class RelayService {
 public:
  explicit RelayService(HttpTransport& transport) : transport_(transport) {}

  engine::Task<api::RelayAllocationResponse> CreateAllocation(int maxConnections);
  // Only the player who made the allocation is told its code.
  engine::Task<std::string> GetJoinCode(std::string allocationId);
  engine::Task<api::RelayJoinResponse> JoinAllocation(std::string joinCode);

 private:
  HttpTransport& transport_;
};

}  // namespace services::client
