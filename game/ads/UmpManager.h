#pragma once

#include <memory>
#include <optional>

#include "engine/object/Component.h"
#include "services/client/ads/Consent.h"

// Asks the ad network whether this player must consent, and shows its consent form while it
// says so: the form comes back until the player has answered.
class UmpManager : public engine::Component {
  ENGINE_COMPONENT(UmpManager)

 public:
  void Start() override;

  void OnConsentInfoUpdated(const std::optional<services::client::ads::FormError>& error);
  void LoadConsentForm();
  void OnLoadConsentForm(std::shared_ptr<services::client::ads::ConsentForm> form,
                         const std::optional<services::client::ads::FormError>& error);
  void OnShowForm(const std::optional<services::client::ads::FormError>& error);
  void LoadForm() { LoadConsentForm(); }

  std::shared_ptr<services::client::ads::ConsentForm> _consentForm;
};
