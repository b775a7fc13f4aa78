/*
 * Finds out whether the player must be asked for consent, keeps the answer and runs the form.
 * Update asks the network and stores a status; ConsentForm::Load fetches the form's text and Show
 * passes it to the overlay, which calls RecordConsent with the player's choice. The status and the
 * choice live in the preferences and outlast the run, while ConsentBook holds the network's reply
 * for this run only.
 */
#include "services/client/ads/Consent.h"

#include <nlohmann/json.hpp>

#include <utility>

#include "engine/assets/Resources.h"
#include "engine/loop/Application.h"
#include "services/client/ads/AdCores.h"
#include "services/client/ads/AdLoader.h"
#include "services/client/ads/AdOverlay.h"
#include "services/client/ads/MobileAds.h"

namespace services::client::ads {

namespace {

// The profile keeps the answer, so a player is asked once, not at every start.
constexpr std::string_view kStatusKey = "ads.consent.status";
// Kept apart from the status because Obtained only says that the player answered; this key says
// whether it was yes.
constexpr std::string_view kGivenKey = "ads.consent.given";

// The network's last answer about this player, for this run only: it is asked again at start.
class ConsentBook : public engine::Service {
 public:
  // Made on first use and then owned by the application, so callers never meet a missing book.
  static ConsentBook& Of(engine::Application& app) {
    ConsentBook* book = app.GetSystem<ConsentBook>();
    if (book == nullptr) book = &app.AddSystem(std::make_unique<ConsentBook>());
    return *book;
  }
  std::optional<api::ConsentInfoResponse> answer;
};

// Saves at once, which also writes out anything set just before, such as the choice in
// RecordConsent.
void SetStatus(engine::Application& app, ConsentStatus status) {
  app.Prefs().SetInt(kStatusKey, static_cast<int32_t>(status));
  app.Prefs().Save();
}

FormError FormErrorOf(const ServiceException& e) { return FormError{e.Number(), e.message()}; }

// The game's ad identifier, when settings.json names one.
std::string AppIdOf(engine::Application& app) {
  // Each level is checked for its type before it is searched; a missing or oddly shaped setting
  // ends in an empty identifier, not an exception.
  std::shared_ptr<const nlohmann::json> settings = engine::Resources::Of(app).LoadJson("settings");
  if (!settings || !settings->is_object()) return {};
  auto ads = settings->find("ads");
  if (ads == settings->end() || !ads->is_object()) return {};
  auto id = ads->find("appId");
  return id != ads->end() && id->is_string() ? id->get<std::string>() : std::string();
}

}  // namespace

void RecordConsent(engine::Application& app, bool given) {
  // The choice goes in before the status, so the single save inside SetStatus covers both.
  app.Prefs().SetInt(kGivenKey, given ? 1 : 0);
  SetStatus(app, ConsentStatus::Obtained);
}

// A failed request or an unreadable answer reports the error and leaves the stored status and the
// book as they were, so an earlier choice still holds offline.
void ConsentInformation::Update(engine::Application& app, ConsentRequestParameters parameters,
                                std::function<void(std::optional<FormError>)> onUpdated) {
  api::ConsentInfoRequest request;
  request.appId = AppIdOf(app);
  request.underAgeOfConsent = parameters.tagForUnderAgeOfConsent;
  request.debugGeography = static_cast<int>(parameters.consentDebugSettings.debugGeography);
  request.testDeviceIds = parameters.consentDebugSettings.testDeviceHashedIds;
  engine::Application* game = &app;
  // Answered through the main queue, so the handler is not called from inside Update here either.
  if (MobileAds::Of(app).NetworkAddress() == "off") {
    // With no ad network there are no ads to consent to: the answer is that none is needed.
    app.MainQueue()->Post([game, onUpdated = std::move(onUpdated)] {
      ConsentBook::Of(*game).answer = api::ConsentInfoResponse{false, false, "none"};
      SetStatus(*game, ConsentStatus::NotRequired);
      if (onUpdated) onUpdated(std::nullopt);
    });
    return;
  }
  MobileAds::Of(app).Loader().Send(
      Method::Post, "/v1/consent/info", api::ToJson(request), true,
      [game, onUpdated = std::move(onUpdated)](std::optional<api::Json> answer, std::optional<ServiceException> error) {
        std::optional<api::ConsentInfoResponse> info;
        if (!error) {
          // A body that does not read as expected joins the same error path as a failed call.
          try {
            info = HttpTransport::Read<api::ConsentInfoResponse>(Method::Post, "/v1/consent/info", *answer);
          } catch (const ServiceException& e) {
            error = e;
          }
        }
        if (error) {
          if (onUpdated) onUpdated(FormErrorOf(*error));
          return;
        }
        ConsentBook::Of(*game).answer = info;
        // When consent is required, a stored Obtained is kept, so the player is not asked again.
        // NotRequired does overwrite Obtained; if a later run finds consent required, the status
        // becomes Required and the question is open again.
        if (!info->consentRequired) {
          SetStatus(*game, ConsentStatus::NotRequired);
        } else if (GetConsentStatus(*game) != ConsentStatus::Obtained) {
          SetStatus(*game, ConsentStatus::Required);
        }
        if (onUpdated) onUpdated(std::nullopt);
      });
}

// False until an Update has succeeded in this run, whatever the preferences hold.
bool ConsentInformation::IsConsentFormAvailable(engine::Application& app) {
  const std::optional<api::ConsentInfoResponse>& answer = ConsentBook::Of(app).answer;
  return answer && answer->formAvailable;
}

ConsentStatus ConsentInformation::GetConsentStatus(engine::Application& app) {
  const int32_t stored = app.Prefs().GetInt(kStatusKey, 0);
  // Checked before the cast, so a stored number outside the enum's range reads as Unknown.
  if (stored < 0 || stored > static_cast<int32_t>(ConsentStatus::Obtained)) return ConsentStatus::Unknown;
  return static_cast<ConsentStatus>(stored);
}

// Both keys must agree: a leftover yes does not count while the status is Required.
bool ConsentInformation::HasConsented(engine::Application& app) {
  return GetConsentStatus(app) == ConsentStatus::Obtained && app.Prefs().GetInt(kGivenKey, 0) == 1;
}

// An unknown or open status and a refusal all give false; only no need for consent, or a recorded
// yes, gives true.
bool ConsentInformation::Personalised(engine::Application& app) {
  const ConsentStatus status = GetConsentStatus(app);
  return status == ConsentStatus::NotRequired || HasConsented(app);
}

// The book is emptied too, or IsConsentFormAvailable would go on speaking from the old reply.
void ConsentInformation::Reset(engine::Application& app) {
  app.Prefs().DeleteKey(kStatusKey);
  app.Prefs().DeleteKey(kGivenKey);
  app.Prefs().Save();
  ConsentBook::Of(app).answer.reset();
}

// ---- ConsentForm

void ConsentForm::Load(engine::Application& app, LoadCallback callback) {
  MobileAds& ads = MobileAds::Of(app);
  // The form keeps the link, not the client itself, so Show can tell when the client is no longer
  // there.
  std::shared_ptr<ClientLink> link = ads.Link();
  ads.Loader().Send(Method::Get, "/v1/consent/form", std::nullopt, true,
                    [link, callback = std::move(callback)](std::optional<api::Json> answer,
                                                           std::optional<ServiceException> error) {
                      if (!callback) return;
                      auto core = std::make_shared<Core>();
                      core->link = link;
                      if (!error) {
                        try {
                          core->record =
                              HttpTransport::Read<api::ConsentFormRecord>(Method::Get, "/v1/consent/form", *answer);
                        } catch (const ServiceException& e) {
                          error = e;
                        }
                      }
                      if (error) {
                        callback(nullptr, FormErrorOf(*error));
                      } else {
                        callback(std::make_shared<ConsentForm>(core), std::nullopt);
                      }
                    });
}

ConsentForm::ConsentForm(std::shared_ptr<Core> core) : core_(std::move(core)) {}

ConsentForm::~ConsentForm() = default;

void ConsentForm::Show(std::function<void(std::optional<FormError>)> onDismissed) {
  MobileAds* ads = core_->link->ads;
  if (ads == nullptr) return;
  // Stored before the overlay is asked, because the overlay calls the handler through the core. If
  // the overlay refuses, the handler gets an error right here, before Show returns.
  core_->onDismissed = std::move(onDismissed);
  if (!ads->Overlay().ShowConsentForm(core_) && core_->onDismissed) {
    core_->onDismissed(FormError{static_cast<int>(api::ErrorCode::Internal), "an ad or form is on screen already"});
  }
}

}  // namespace services::client::ads
