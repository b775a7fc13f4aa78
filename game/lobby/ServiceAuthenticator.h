#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/routine/Task.h"
#include "engine/routine/Timers.h"
#include "services/client/AuthenticationService.h"

// Sets the online services up and signs the player in anonymously, once per game however many
// callers ask at the same time: a caller that finds the work already running waits for it, for
// k_InitTimeout at most, and is told false when it takes longer.
class ServiceAuthenticator {
 public:
  static constexpr int k_InitTimeout = 10000;

  // True when the services are initialised. `defaults` are the game's options (its services
  // address and profile folder); a profile name replaces theirs, filtered first.
  static engine::Task<bool> TryInitServicesAsync(services::client::AuthenticationService& authentication,
                                                 engine::Timers& timers,
                                                 services::client::InitializationOptions defaults,
                                                 std::optional<std::string> profileName = std::nullopt);
  // True when the player is signed in. Failures of the requests themselves reach the caller.
  static engine::Task<bool> TrySignInAsync(services::client::AuthenticationService& authentication,
                                           engine::Timers& timers, services::client::InitializationOptions defaults,
                                           std::optional<std::string> profileName = std::nullopt);

  // Keeps ASCII letters, digits and every character from the space to the underscore (32 to 95);
  // drops the rest, every non-ASCII byte included.
  static std::string FilterProfileName(std::string_view profileName);

  // Whether a sign-in of this authentication is under way.
  static bool IsSigningIn(const services::client::AuthenticationService& authentication);
};
