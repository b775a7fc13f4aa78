/*
 * Puts the relay behind three POST routes. Creating an allocation records the caller in Owners,
 * and the join-code route later checks that record; joining takes only the code. Granted turns a
 * failed relay result into a ServiceError, which Router::Serve answers as a JSON error. The
 * handlers hold the relay by reference, so it must outlive the router's use of them.
 */
#include "services/server/RelayRoutes.h"

#include <map>
#include <memory>
#include <mutex>

#include "services/api/Records.h"
#include "services/server/Routes.h"
#include "services/server/relay/RelayService.h"

namespace services::server {

namespace {

// Who made each allocation: only they are told its join code. Entries of allocations the relay
// has freed are dropped when the map grows.
class Owners {
 public:
  void Remember(const std::string& allocationId, const std::string& player, RelayService& relay) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The sweep runs before the new entry goes in. 1024 is a trigger, not a cap: allocations the
    // relay still knows stay, and the map may grow past it.
    if (owners_.size() >= kSweepAt) {
      std::erase_if(owners_, [&relay](const auto& entry) {
        return relay.JoinCodeFor(entry.first).error() == api::ErrorCode::AllocationNotFound;
      });
    }
    owners_[allocationId] = player;
  }
  bool Owns(const std::string& allocationId, const std::string& player) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = owners_.find(allocationId);
    // An allocation that was never remembered belongs to nobody, so this is false for it too.
    return it != owners_.end() && it->second == player;
  }

 private:
  static constexpr std::size_t kSweepAt = 1024;
  std::mutex mutex_;
  std::map<std::string, std::string> owners_;
};

std::vector<api::ServerEndpoint> EndpointsOf(const RelayEndpoint& endpoint) {
  // Nothing on the relay is encrypted: the one endpoint says so.
  return {api::ServerEndpoint{"udp", endpoint.host, endpoint.port, false, false}};
}

template <class T>
T Granted(RelayResult<T> result) {
  if (!result) throw ServiceError(result.error(), result.message());
  return std::move(result.value());
}

}  // namespace

void AddRelayRoutes(Router& routes, RelayService& relay, std::string ipv4) {
  // Shared because two handlers need the same record, and std::function needs a copyable target
  // while a mutex cannot be copied.
  auto owners = std::make_shared<Owners>();
  routes.Add(Method::Post, "/v1/relay/allocations", RouteRules::SignedIn(std::nullopt, true),
             [&relay, owners, ipv4](Call& call) {
               auto request = ReadBody<api::RelayAllocationRequest>(call);
               HostAllocation host = Granted(relay.CreateAllocation(request.maxConnections));
               // Reached only when the relay granted the allocation, since Granted throws
               // otherwise.
               owners->Remember(host.allocationId, call.playerId, relay);
               return api::ToJson(api::RelayAllocationResponse{host.allocationId, host.key, host.connectionData,
                                                               EndpointsOf(host.endpoint),
                                                               {ipv4, host.endpoint.port}});
             });
  routes.Add(Method::Post, "/v1/relay/allocations/([A-Za-z0-9_-]{1,64})/join-code", RouteRules::SignedIn(),
             [&relay, owners](Call& call) {
               const std::string id = call.PathPart(0);
               RelayResult<std::string> code = relay.JoinCodeFor(id);
               // Ownership is checked only when the relay has a code to give: a failed lookup
               // falls through to Granted and gets the relay's own error, while another player's
               // allocation gets NotTheOwner.
               if (code && !owners->Owns(id, call.playerId)) throw ServiceError(api::ErrorCode::NotTheOwner);
               return api::ToJson(api::JoinCodeResponse{Granted(code)});
             });
  routes.Add(Method::Post, "/v1/relay/join", RouteRules::SignedIn(std::nullopt, true), [&relay, ipv4](Call& call) {
    auto request = ReadBody<api::RelayJoinRequest>(call);
    JoinAllocation joiner = Granted(relay.Join(request.joinCode));
    return api::ToJson(api::RelayJoinResponse{joiner.allocationId, joiner.key, joiner.connectionData,
                                              joiner.hostConnectionData, EndpointsOf(joiner.endpoint),
                                              {ipv4, joiner.endpoint.port}});
  });
}

}  // namespace services::server
