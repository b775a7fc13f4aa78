/*
 * Checks how the game settles which services it talks to and where it keeps its session. The first
 * two tests look only at the options OnlineServices derives from the app, with no server running.
 * The last one starts real servers on the local machine and follows an "embedded" address to the
 * one that answers.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/airhockey/EmbeddedServices.h"
#include "engine/loop/Application.h"
#include "engine/loop/HeadlessBackend.h"
#include "services/client/OnlineServices.h"
#include "services/client/ServicesAddress.h"
#include "services/server/ServicesServer.h"
#include "support/ScratchFolder.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The address comes from the settings until SetServicesAddress replaces it, and each app has one
// OnlineServices, so a change made through one reference shows through the other.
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

// The session token goes where the game's saved state goes, and only when the game holds it.
TEST(OnlineServices, KeepsTheTokenInTheProfileTheGameHolds) {
  enginetest::ScratchFolder profile;
  engine::Application first(std::make_unique<engine::HeadlessBackend>());
  EXPECT_EQ(services::client::OnlineServices::Of(first).Options().profileFolder, fs::path())
      << "no profile open: memory only";
  // The folder is read again after the profile opens, on the same app: Options() has to follow the
  // profile's state, not what it was at first use.
  ASSERT_TRUE(first.OpenPrefs(profile.path()));
  EXPECT_EQ(services::client::OnlineServices::Of(first).Options().profileFolder, profile.path());

  // Runs while the first app is still alive and holding the profile, which is what makes the
  // second open fail.
  engine::Application second(std::make_unique<engine::HeadlessBackend>());
  EXPECT_FALSE(second.OpenPrefs(profile.path())) << "the first game holds the profile";
  EXPECT_EQ(services::client::OnlineServices::Of(second).Options().profileFolder, fs::path())
      << "a second game on the profile signs in as a player of its own";
}

// The program's starter keeps one server for the whole run, and "embedded" finds it through the
// hook when nothing answers where it looks first.
TEST(EmbeddedServices, StartsOneServerThatEmbeddedCallsFind) {
  EmbeddedServices embedded;
  embedded.Install();
  std::optional<std::string> first = embedded.Start();
  ASSERT_TRUE(first);
  // A second Start gives back the first address instead of starting another server.
  EXPECT_EQ(embedded.Start(), first);
  EXPECT_TRUE(services::client::AnswersAsServices(*first, 5s));

  // Gets an address where nothing answers: a server takes a free port, its address is noted as the
  // probe, and it stops. Resolve then finds no one there and has to fall back on the installed
  // hook.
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
