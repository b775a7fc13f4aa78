#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/routine/MainThreadQueue.h"
#include "engine/routine/Task.h"
#include "services/client/HttpTransport.h"
#include "services/client/ServicesAddress.h"

namespace services::client {

struct InitializationOptions {
  // Several players may share one profile folder, each under a name of their own.
  std::optional<std::string> profile;
  // "embedded" or http://host:port.
  std::string services = std::string(kEmbeddedSetting);
  // Where the session token is kept; empty keeps it in memory only, for this run.
  std::filesystem::path profileFolder;
  std::chrono::milliseconds timeout{10'000};
  // Where "embedded" looks first; tests point it elsewhere.
  std::string embeddedProbe = std::string(kEmbeddedDefaultUrl);
};

// Who the player is to the services. Initialize sets the services up (nothing goes online yet);
// SignInAnonymously signs in with the token saved in the profile folder, so the player comes
// back as the same player id. Every other service calls through Transport(), which carries the
// session token once signed in. Main thread only; results arrive on it.
class AuthenticationService {
 public:
  enum class State { Uninitialized, Initializing, Initialized };
  static constexpr std::string_view kDefaultProfile = "default";

  explicit AuthenticationService(std::shared_ptr<engine::MainThreadQueue> queue);
  ~AuthenticationService();
  AuthenticationService(const AuthenticationService&) = delete;
  AuthenticationService& operator=(const AuthenticationService&) = delete;

  // Fails with std::invalid_argument for a services address that is not one, and with
  // std::logic_error while another initialisation runs. Initialising again signs out first.
  engine::Task<> Initialize(InitializationOptions options);
  State GetState() const;

  // Fails with ServiceException; with std::logic_error before initialisation has finished.
  engine::Task<> SignInAnonymously();
  bool IsSignedIn() const;
  // Empty until signed in.
  const std::string& PlayerId() const;
  const std::string& Profile() const;
  // Seconds the session was granted for at sign-in.
  int64_t ExpiresInSeconds() const;
  // Forgets who signed in; the saved token stays for the next sign-in unless it is forgotten too,
  // and then the next sign-in makes a new player. An answer still on its way is dropped.
  void SignOut(bool forgetSavedToken = false);

  // What the other services call through; null before Initialize.
  HttpTransport* Transport();

 private:
  struct Core;
  static engine::Task<> InitializeFlow(std::weak_ptr<Core> core, uint64_t generation);
  static engine::Task<> SignInFlow(std::weak_ptr<Core> core, uint64_t generation);

  std::shared_ptr<Core> core_;
};

}  // namespace services::client
