#pragma once

#include <string>
#include <string_view>

namespace services::server {

class Router;

// The regions the server can be set to answer for: where players must be asked before ads are
// personalised or analytics kept, and everywhere else.
inline constexpr std::string_view kConsentRegionEea = "eea";
inline constexpr std::string_view kConsentRegionOther = "other";

// POST /v1/consent/info and GET /v1/consent/form. Neither asks for a token: the game asks before
// anything else, signed in or not.
void AddConsentRoutes(Router& routes, std::string region);

}  // namespace services::server
