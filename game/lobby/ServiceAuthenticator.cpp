#include "game/lobby/ServiceAuthenticator.h"

#include <chrono>
#include <set>

namespace {

using services::client::AuthenticationService;

constexpr std::chrono::milliseconds kPoll{100};

// The sign-ins under way, one entry per game's authentication: two games in one process (a host
// and a client in a test) must not wait on each other. Main thread only.
std::set<const AuthenticationService*>& SigningIn() {
  static std::set<const AuthenticationService*> signingIn;
  return signingIn;
}

// Holds the entry for as long as the sign-in runs, however it ends.
class SigningInMark {
 public:
  explicit SigningInMark(const AuthenticationService& authentication) : authentication_(&authentication) {
    SigningIn().insert(authentication_);
  }
  ~SigningInMark() { SigningIn().erase(authentication_); }
  SigningInMark(const SigningInMark&) = delete;
  SigningInMark& operator=(const SigningInMark&) = delete;

 private:
  const AuthenticationService* authentication_;
};

// Polls `done` every 100 ms; false when k_InitTimeout passes first.
template <class Done>
engine::Task<bool> PollUntil(engine::Timers& timers, Done done) {
  const std::int64_t deadline = timers.NowMs() + ServiceAuthenticator::k_InitTimeout;
  while (!done()) {
    if (timers.NowMs() >= deadline) co_return false;
    engine::Task<> poll = timers.Delay(kPoll);
    co_await poll;
  }
  co_return true;
}

}  // namespace

std::string ServiceAuthenticator::FilterProfileName(std::string_view profileName) {
  std::string kept;
  for (char c : profileName) {
    const auto code = static_cast<unsigned char>(c);
    const bool letter = (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z');
    if (letter || (code >= ' ' && code <= '_')) kept.push_back(c);
  }
  return kept;
}

bool ServiceAuthenticator::IsSigningIn(const AuthenticationService& authentication) {
  return SigningIn().count(&authentication) != 0;
}

engine::Task<bool> ServiceAuthenticator::TryInitServicesAsync(AuthenticationService& authentication,
                                                              engine::Timers& timers,
                                                              services::client::InitializationOptions defaults,
                                                              std::optional<std::string> profileName) {
  using State = AuthenticationService::State;
  if (authentication.GetState() == State::Initialized) co_return true;
  if (authentication.GetState() == State::Initializing) {
    engine::Task<bool> waited =
        PollUntil(timers, [&authentication] { return authentication.GetState() == State::Initialized; });
    const bool initialised = co_await waited;
    co_return initialised;
  }
  services::client::InitializationOptions options = std::move(defaults);
  if (profileName) {
    // A name with nothing left to keep would be refused by the services: the default serves.
    std::string filtered = FilterProfileName(*profileName);
    if (!filtered.empty()) options.profile = std::move(filtered);
  }
  engine::Task<> initialising = authentication.Initialize(std::move(options));
  co_await initialising;
  co_return authentication.GetState() == State::Initialized;
}

engine::Task<bool> ServiceAuthenticator::TrySignInAsync(AuthenticationService& authentication, engine::Timers& timers,
                                                        services::client::InitializationOptions defaults,
                                                        std::optional<std::string> profileName) {
  engine::Task<bool> initialising = TryInitServicesAsync(authentication, timers, std::move(defaults), std::move(profileName));
  if (!co_await initialising) co_return false;
  // A caller that waited for the services to be set up may find the player signed in meanwhile.
  if (authentication.IsSignedIn()) co_return true;
  if (IsSigningIn(authentication)) {
    engine::Task<bool> waited = PollUntil(timers, [&authentication] { return authentication.IsSignedIn(); });
    if (!co_await waited) co_return false;
    co_return authentication.IsSignedIn();
  }
  {
    SigningInMark mark(authentication);
    engine::Task<> signingIn = authentication.SignInAnonymously();
    co_await signingIn;
  }
  co_return authentication.IsSignedIn();
}
