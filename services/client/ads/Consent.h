#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Application;
}

// The consent module of the ad network client. The answer is kept in the player's profile and
// the client applies it to its own ad requests: personalised only with consent, or where none
// is required.
namespace services::client::ads {

// Fixed values, as the game reads them.
enum class ConsentStatus { Unknown = 0, NotRequired = 1, Required = 2, Obtained = 3 };

enum class DebugGeography { Disabled = 0, Eea = 1, NotEea = 2 };

struct ConsentDebugSettings {
  DebugGeography debugGeography = DebugGeography::Disabled;
  std::vector<std::string> testDeviceHashedIds;
};

struct ConsentRequestParameters {
  bool tagForUnderAgeOfConsent = false;
  ConsentDebugSettings consentDebugSettings;
};

struct FormError {
  int code = 0;
  std::string message;
};

class ConsentInformation {
 public:
  // Asks the network (POST /v1/consent/info) whether this player must consent; the callback
  // gets no error on success, on the main thread.
  static void Update(engine::Application& app, ConsentRequestParameters parameters,
                     std::function<void(std::optional<FormError>)> onUpdated);
  static bool IsConsentFormAvailable(engine::Application& app);
  static ConsentStatus GetConsentStatus(engine::Application& app);
  // Whether the player's last answer was to consent (false before any answer).
  static bool HasConsented(engine::Application& app);
  // Whether ads are asked for personalised: consent given, or not required.
  static bool Personalised(engine::Application& app);
  // Forgets the answer, as a new install.
  static void Reset(engine::Application& app);
};

// The network's consent form, drawn over the game: "Consent" and "Do not consent" record an
// answer (status Obtained); dismissing it (Escape, the back key) records nothing.
class ConsentForm {
 public:
  using LoadCallback = std::function<void(std::shared_ptr<ConsentForm> form, std::optional<FormError> error)>;
  static void Load(engine::Application& app, LoadCallback callback);

  ~ConsentForm();
  void Show(std::function<void(std::optional<FormError>)> onDismissed);

  struct Core;
  explicit ConsentForm(std::shared_ptr<Core> core);

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace services::client::ads
