#pragma once

#include <string>

#include "engine/loop/FrameSystem.h"
#include "services/client/AuthenticationService.h"

namespace engine {
class Application;
}

namespace services::client {

// One running game's way into its online services: the address it was given (the "services"
// setting of settings.json, or the program's --services) and its authentication, on which the
// lobby and relay clients stand. Creating it goes nowhere: the address is resolved at the
// first online call.
class OnlineServices : public engine::Service {
 public:
  static OnlineServices& Of(engine::Application& app);

  explicit OnlineServices(engine::Application& app);

  // Takes the place of the setting; before initialisation.
  void SetServicesAddress(std::string address) { address_ = std::move(address); }
  const std::string& ServicesAddress() const { return address_; }

  // What Initialize is given for this game: its address, and its profile folder when the game
  // holds it (else the token lives in memory for the run).
  InitializationOptions Options() const;
  AuthenticationService& Authentication() { return authentication_; }

  // The "services" member of settings.json; "embedded" when it is missing, and when it is not a
  // services address (with a warning).
  static std::string SettingOf(engine::Application& app);

 private:
  engine::Application& app_;
  std::string address_;
  AuthenticationService authentication_;
};

}  // namespace services::client
