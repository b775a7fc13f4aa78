/*
 * Answers whether a player must be asked for consent, and serves the text of the question. The
 * info route works from the region the server was started with unless the request overrides it;
 * the form is the same for everyone.
 */
#include "services/server/ads/ConsentRoutes.h"

#include "services/api/AdRecords.h"
#include "services/server/Routes.h"

namespace services::server {

namespace {

api::ConsentFormRecord ConsentForm() {
  return {"Your privacy",
          "Air Hockey is free because it shows ads. With your consent, the ads you see may be picked for you from "
          "how you play, and the game sends us short reports of what happens in it (matches played, skins bought) "
          "under a random player id, so we can make it better.\n\n"
          "Without consent you still see ads, but none picked for you. You can change your "
          "answer later.",
          "Consent", "Do not consent"};
}

}  // namespace

void AddConsentRoutes(Router& routes, std::string region) {
  routes.Add(Method::Post, "/v1/consent/info", RouteRules::Open(true), [region](Call& call) {
    auto request = ReadBody<api::ConsentInfoRequest>(call);
    // A developer's device may play from either kind of region.
    std::string answered = request.debugGeography == 1   ? std::string(kConsentRegionEea)
                           : request.debugGeography == 2 ? std::string(kConsentRegionOther)
                                                         : region;
    // With the server set to "other", debugGeography 1 answers "eea" and true for both flags, 2
    // answers "other" and false, and any other value keeps the server's region. This is worked out
    // before the region is moved into the answer.
    const bool required = answered == kConsentRegionEea;
    return api::ToJson(api::ConsentInfoResponse{required, required, std::move(answered)});
  });
  routes.Add(Method::Get, "/v1/consent/form", RouteRules::Open(), [](Call&) { return api::ToJson(ConsentForm()); });
}

}  // namespace services::server
