#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "app/airhockey/EmbeddedServices.h"
#include "engine/loop/Application.h"
#include "engine/loop/HeadlessBackend.h"
#include "services/client/OnlineServices.h"
#include "services/client/ServicesAddress.h"
#include "services/server/ServicesServer.h"

namespace {

using namespace std::chrono_literals;

TEST(OnlineServices, TakesTheSettingUnlessTheProgramIsToldOtherwise) {
  engine::Application app(std::make_unique<engine::HeadlessBackend>());
  services::client::OnlineServices& online = services::client::OnlineServices::Of(app);
  EXPECT_EQ(online.ServicesAddress(), "embedded") << "assets/settings.json";
  EXPECT_EQ(&services::client::OnlineServices::Of(app), &online);
  EXPECT_EQ(online.Authentication().GetState(), services::client::AuthenticationService::State::Uninitialized)
      << "nothing goes online at start-up";
  online.SetServicesAddress("http://10.0.0.5:7700");
  EXPECT_EQ(online.Options().services, "http://10.0.0.5:7700");
}

// The program's starter keeps one server for the whole run, and "embedded" finds it through the
// hook when nothing answers where it looks first.
TEST(EmbeddedServices, StartsOneServerThatEmbeddedCallsFind) {
  EmbeddedServices embedded;
  embedded.Install();
  std::optional<std::string> first = embedded.Start();
  ASSERT_TRUE(first);
  EXPECT_EQ(embedded.Start(), first);
  EXPECT_TRUE(services::client::AnswersAsServices(*first, 5s));

  services::server::ServerOptions options;
  options.port = 0;
  services::server::ServicesServer gone(options);
  std::string error;
  ASSERT_TRUE(gone.Start(error)) << error;
  services::client::AddressOptions address;
  address.probe = gone.BaseUrl();
  gone.Stop();
  EXPECT_EQ(services::client::ServicesAddress(address).Resolve(), *first);
}

}  // namespace
