#include <gtest/gtest.h>

#include <SDL_keycode.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "services/client/ads/BannerView.h"
#include "services/client/ads/Consent.h"
#include "tests/services/client/ClientTestSupport.h"
#include "tests/services/client/ads/AdTestSupport.h"
#include "tests/support/ScratchFolder.h"

namespace services::client::ads {
namespace {

using adtest::AdGame;
using adtest::StandInNetwork;

// Asks the network and waits for the answer; the error, if any.
std::optional<FormError> Update(AdGame& game, ConsentRequestParameters parameters = {}) {
  bool answered = false;
  std::optional<FormError> error;
  ConsentInformation::Update(*game.app, std::move(parameters), [&](std::optional<FormError> e) {
    error = std::move(e);
    answered = true;
  });
  if (!game.FramesUntil([&] { return answered; })) ADD_FAILURE() << "no answer to the consent update";
  return error;
}

std::shared_ptr<ConsentForm> LoadForm(AdGame& game) {
  bool answered = false;
  std::shared_ptr<ConsentForm> form;
  ConsentForm::Load(*game.app, [&](std::shared_ptr<ConsentForm> f, std::optional<FormError> e) {
    EXPECT_FALSE(e.has_value()) << e->message;
    form = std::move(f);
    answered = true;
  });
  if (!game.FramesUntil([&] { return answered; })) ADD_FAILURE() << "no form";
  return form;
}

// The npa the network sees on the next banner request.
std::string NextNpa(AdGame& game, StandInNetwork& network) {
  const int before = network.AdRequests();
  BannerView banner(*game.app, "unit", AdSize::Banner(), AdPosition::Top);
  std::atomic<bool> answered = false;
  banner.OnBannerAdLoaded = [&] { answered = true; };
  banner.LoadAd(AdRequest::Builder().Build());
  if (!game.FramesUntil([&] { return answered.load(); }) || network.AdRequests() != before + 1) return "(none)";
  return network.LastNpa();
}

engine::Vector2 FromTop(AdGame& game, const char* path) {
  engine::GameObject* o = engine::SceneManager::Of(*game.app).Persistent().Find(path);
  if (o == nullptr) return {-1.0f, -1.0f};
  const engine::ScreenRect r = o->GetComponent<engine::RectTransform>()->ScreenBounds();
  return {r.x + r.width * 0.5f, static_cast<float>(game.backend->Height()) - (r.y + r.height * 0.5f)};
}

TEST(ConsentInformationTest, TheRegionDecidesWhetherConsentIsRequired) {
  struct Case {
    const char* region;
    ConsentStatus status;
    bool formAvailable;
    bool personalised;
    const char* npa;
  };
  for (const Case& c : {Case{"eea", ConsentStatus::Required, true, false, "1"},
                        Case{"other", ConsentStatus::NotRequired, false, true, "0"}}) {
    SCOPED_TRACE(c.region);
    StandInNetwork network;
    network.SetRegion(c.region);
    AdGame game(network.Url());
    EXPECT_EQ(ConsentInformation::GetConsentStatus(*game.app), ConsentStatus::Unknown);
    EXPECT_FALSE(Update(game).has_value());
    EXPECT_EQ(ConsentInformation::GetConsentStatus(*game.app), c.status);
    EXPECT_EQ(ConsentInformation::IsConsentFormAvailable(*game.app), c.formAvailable);
    EXPECT_EQ(ConsentInformation::Personalised(*game.app), c.personalised);
    EXPECT_EQ(NextNpa(game, network), c.npa);
  }
}

TEST(ConsentInformationTest, SendsTheRequestParameters) {
  StandInNetwork network;
  network.SetRegion("eea");
  AdGame game(network.Url());
  ConsentRequestParameters parameters;
  parameters.tagForUnderAgeOfConsent = true;
  parameters.consentDebugSettings.debugGeography = DebugGeography::NotEea;
  parameters.consentDebugSettings.testDeviceHashedIds = {"33BE2250B43518CCDA7DE426D04EE231"};
  EXPECT_FALSE(Update(game, parameters).has_value());
  {
    std::lock_guard lock(network.state->mutex);
    EXPECT_TRUE(network.state->lastConsent.underAgeOfConsent);
    EXPECT_EQ(network.state->lastConsent.debugGeography, 2);
    EXPECT_EQ(network.state->lastConsent.testDeviceIds, parameters.consentDebugSettings.testDeviceHashedIds);
  }
  // The debug geography stood in for the server's region.
  EXPECT_EQ(ConsentInformation::GetConsentStatus(*game.app), ConsentStatus::NotRequired);
}

TEST(ConsentInformationTest, AFailedUpdateLeavesTheStatusAsItWas) {
  AdGame game("http://127.0.0.1:" + std::to_string(clienttest::ClosedPort()));
  std::optional<FormError> error = Update(game);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->code, static_cast<int>(api::ErrorCode::ServiceUnreachable));
  EXPECT_FALSE(error->message.empty());
  EXPECT_EQ(ConsentInformation::GetConsentStatus(*game.app), ConsentStatus::Unknown);
  EXPECT_FALSE(ConsentInformation::IsConsentFormAvailable(*game.app));
}

// Each way out of the form, and what it leaves for the next ad request.
TEST(ConsentFormTest, TheChoiceDecidesWhetherAdsArePersonalised) {
  enum class Way { Consent, Refuse, BackKey };
  struct Case {
    const char* name;
    Way way;
    ConsentStatus status;
    bool consented;
    const char* npa;
  };
  const Case cases[] = {
      {"consent", Way::Consent, ConsentStatus::Obtained, true, "0"},
      {"do not consent", Way::Refuse, ConsentStatus::Obtained, false, "1"},
      {"dismissed", Way::BackKey, ConsentStatus::Required, false, "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StandInNetwork network;
    AdGame game(network.Url());
    ASSERT_FALSE(Update(game).has_value());
    std::shared_ptr<ConsentForm> form = LoadForm(game);
    ASSERT_NE(form, nullptr);
    int dismissals = 0;
    std::optional<FormError> dismissError;
    form->Show([&](std::optional<FormError> e) {
      ++dismissals;
      dismissError = e;
    });
    game.Frames(1);
    EXPECT_EQ(game.Ads().OnScreen(), MobileAds::Showing::ConsentForm);
    game.TapFromTop({540.0f, 1700.0f});  // the game beneath hears nothing
    EXPECT_EQ(dismissals, 0);
    switch (c.way) {
      case Way::Consent: game.TapFromTop(game.Ads().CloseButtonPoint().value()); break;
      case Way::Refuse: game.TapFromTop(FromTop(game, "AdOverlay/FullScreen/ConsentForm/Refuse")); break;
      case Way::BackKey: game.PressKey(SDLK_ESCAPE); break;
    }
    EXPECT_EQ(dismissals, 1);
    EXPECT_FALSE(dismissError.has_value());
    EXPECT_EQ(game.Ads().OnScreen(), MobileAds::Showing::None);
    EXPECT_EQ(game.gameClicks, 0);
    EXPECT_EQ(ConsentInformation::GetConsentStatus(*game.app), c.status);
    EXPECT_EQ(ConsentInformation::HasConsented(*game.app), c.consented);
    EXPECT_EQ(NextNpa(game, network), c.npa);
  }
}

TEST(ConsentFormTest, TheAnswerIsKeptInTheProfileUntilReset) {
  StandInNetwork network;
  enginetest::ScratchFolder profile("ads-consent");
  {
    AdGame first(network.Url());
    ASSERT_TRUE(first.app->OpenPrefs(profile.path()));
    ASSERT_FALSE(Update(first).has_value());
    std::shared_ptr<ConsentForm> form = LoadForm(first);
    ASSERT_NE(form, nullptr);
    form->Show({});
    first.Frames(1);
    first.TapFromTop(first.Ads().CloseButtonPoint().value());
    ASSERT_EQ(ConsentInformation::GetConsentStatus(*first.app), ConsentStatus::Obtained);

    // A second game on the same profile, while the first still runs, reads the answer.
    AdGame second(network.Url());
    second.app->OpenPrefs(profile.path());
    EXPECT_EQ(ConsentInformation::GetConsentStatus(*second.app), ConsentStatus::Obtained);
    EXPECT_TRUE(ConsentInformation::Personalised(*second.app));
  }
  {
    AdGame again(network.Url());
    ASSERT_TRUE(again.app->OpenPrefs(profile.path()));
    EXPECT_TRUE(ConsentInformation::HasConsented(*again.app));
    // Asked again, a region that requires consent keeps the answer already given.
    ASSERT_FALSE(Update(again).has_value());
    EXPECT_EQ(ConsentInformation::GetConsentStatus(*again.app), ConsentStatus::Obtained);
    ConsentInformation::Reset(*again.app);
    EXPECT_EQ(ConsentInformation::GetConsentStatus(*again.app), ConsentStatus::Unknown);
    EXPECT_FALSE(ConsentInformation::Personalised(*again.app));
  }
  AdGame afterReset(network.Url());
  ASSERT_TRUE(afterReset.app->OpenPrefs(profile.path()));
  EXPECT_EQ(ConsentInformation::GetConsentStatus(*afterReset.app), ConsentStatus::Unknown);
}

}  // namespace
}  // namespace services::client::ads
