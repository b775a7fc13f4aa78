#pragma once

#include <string>

namespace services::server {

class RelayService;
class Router;

// POST /v1/relay/allocations, /v1/relay/allocations/{id}/join-code and /v1/relay/join, over the
// relay's own service. `ipv4` is the relay's address as a dotted quad, for clients that take an
// address rather than a host name.
void AddRelayRoutes(Router& routes, RelayService& relay, std::string ipv4);

}  // namespace services::server
