/*
 * Runs the consent flow as a chain of asynchronous steps: update the consent information, load a
 * form if one is available, show it if consent is required, and load again once it closes. The
 * chain stops when the status is no longer Required, or at the first error, which is logged and
 * not retried. Each callback captures a Ref to the component and tests it first, so a late answer
 * does nothing once that reference is empty.
 */
#include "game/ads/UmpManager.h"

#include <nlohmann/json.hpp>

#include "engine/assets/Resources.h"
#include "engine/log/Log.h"
#include "engine/loop/Application.h"
#include "engine/object/Ref.h"

namespace ads = services::client::ads;

namespace {

std::string TestDevice(engine::Application& app) {
  std::shared_ptr<const nlohmann::json> settings = engine::Resources::Of(app).LoadJson("settings");
  // A missing document, section or id all end in an empty string, which Start takes as having no
  // test device to add.
  if (!settings || !settings->is_object()) return {};
  auto section = settings->find("ads");
  if (section == settings->end() || !section->is_object()) return {};
  return section->value("testDeviceId", std::string());
}

}  // namespace

void UmpManager::Start() {
  ads::ConsentDebugSettings debug;
  if (std::string device = TestDevice(app()); !device.empty()) debug.testDeviceHashedIds.push_back(device);
  ads::ConsentRequestParameters parameters;
  parameters.tagForUnderAgeOfConsent = false;
  parameters.consentDebugSettings = debug;
  engine::Ref<UmpManager> self(this);
  ads::ConsentInformation::Update(app(), parameters, [self](std::optional<ads::FormError> error) {
    if (self) self->OnConsentInfoUpdated(error);
  });
}

void UmpManager::OnConsentInfoUpdated(const std::optional<ads::FormError>& error) {
  if (error) {
    engine::Log::Error("Consent: {}", error->message);
    return;
  }
  if (ads::ConsentInformation::IsConsentFormAvailable(app())) LoadConsentForm();
}

void UmpManager::LoadConsentForm() {
  engine::Ref<UmpManager> self(this);
  ads::ConsentForm::Load(app(), [self](std::shared_ptr<ads::ConsentForm> form, std::optional<ads::FormError> error) {
    if (self) self->OnLoadConsentForm(std::move(form), error);
  });
}

void UmpManager::OnLoadConsentForm(std::shared_ptr<ads::ConsentForm> form, const std::optional<ads::FormError>& error) {
  if (error) {
    engine::Log::Error("Consent: {}", error->message);
    return;
  }
  _consentForm = std::move(form);
  // This status test ends the loop: without it every reload would show the form again. The form is
  // stored beforehand, so the member holds it even when it is not shown.
  if (!_consentForm || ads::ConsentInformation::GetConsentStatus(app()) != ads::ConsentStatus::Required) return;
  engine::Ref<UmpManager> self(this);
  _consentForm->Show([self](std::optional<ads::FormError> shown) {
    if (self) self->OnShowForm(shown);
  });
}

void UmpManager::OnShowForm(const std::optional<ads::FormError>& error) {
  if (error) {
    engine::Log::Error("Consent: {}", error->message);
    return;
  }
  // Closing the form proves nothing about the answer, so another load leads back to the status
  // test in OnLoadConsentForm.
  LoadForm();
}
