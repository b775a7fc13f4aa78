// The online flow of two games, each in an application of its own, against one real services
// server on loopback: from a lobby to a networked game through the relay and back.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "engine/log/Log.h"
#include "engine/ui/Text.h"
#include "game/frames/StackUI.h"
#include "game/frames/YesNoPopup.h"
#include "game/lobby/LobbyGameManager.h"
#include "net/NetworkManager.h"
#include "services/client/HttpTransport.h"
#include "services/client/LobbyService.h"
#include "services/client/OnlineServices.h"
#include "tests/game/match/MatchTestSupport.h"
#include "tests/services/client/ClientTestSupport.h"

namespace {

namespace api = services::api;
using State = LobbyGameManager::GameState;

// One player's game: the real scene, its online services pointed at the test's server.
struct OnlineGame {
  explicit OnlineGame(const std::string& url) {
    services::client::OnlineServices::Of(*game.app).SetServicesAddress(url);
    game.app->MakeCurrent();
    controller = &LobbyGameManager::Ensure();
  }
  // Calls from the test reach this game's session.
  LobbyGameManager& operator()() {
    game.app->MakeCurrent();
    return *controller;
  }
  std::string Notice() {
    game.app->MakeCurrent();
    StackUI* stack = StackUI::Instance();
    auto* popup = stack != nullptr ? dynamic_cast<YesNoPopup*>(stack->Current()) : nullptr;
    return popup != nullptr && popup->title ? popup->title->text : std::string();
  }
  void DismissNotice() {
    game.app->MakeCurrent();
    if (auto* popup = dynamic_cast<YesNoPopup*>(StackUI::Instance()->Current())) popup->Yes();
  }
  std::size_t Frames() {
    game.app->MakeCurrent();
    return StackUI::Instance()->GetFrames().size();
  }
  net::NetworkManager& Net() { return net::NetworkManager::Of(*game.app); }

  gametest::MatchApp game;
  LobbyGameManager* controller = nullptr;
};

// Frames of every game until `done` holds; the short sleep lets answers and datagrams land.
template <class F>
bool Until(std::initializer_list<OnlineGame*> games, F done, int rounds = 6000) {
  for (int i = 0; i < rounds; ++i) {
    if (done()) return true;
    for (OnlineGame* g : games) g->game.app->Step();
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return done();
}

std::string LobbyIdOf(OnlineGame& g) { return g().LocalLobby().LobbyID.Value().value_or(""); }

// Headless games run their clocks far ahead of the wall, so their heartbeats and retries would
// meet the server's per-second quotas, which have tests of their own; here they are lifted.
struct FlowServices : clienttest::LocalServices {
  FlowServices() : LocalServices([](services::server::ServerOptions& options) { options.quotas = false; }) {}
};

// Frames of the game's own clock go by: enough for a limiter's window to close.
void Wait(OnlineGame& g, double seconds) {
  for (int i = 0; i < static_cast<int>(seconds * 60.0) + 1; ++i) g.game.app->Step();
}

TEST(LobbyGameManager, TwoPlayersMeetInALobbyWithAPasswordAndStartAGameThroughTheRelay) {
  FlowServices services;
  OnlineGame host(services.Url());
  OnlineGame guest(services.Url());
  ASSERT_TRUE(Until({&host, &guest}, [&] { return host().SignInFinished() && guest().SignInFinished(); }));
  ASSERT_TRUE(host().SignedIn() && guest().SignedIn());
  EXPECT_NE(host().LocalUser().DisplayName.Value(), "LocalPlayer") << "named after the identifier";

  host().CreateLobby("Den", false, std::string("secret-pw"));
  ASSERT_TRUE(Until({&host}, [&] { return host().LocalGameState() == State::Lobby; }));
  EXPECT_TRUE(host().LocalUser().IsHost.Value());
  EXPECT_TRUE(host().LocalLobby().HasPassword.Value());

  guest().QueryLobbies();
  EXPECT_EQ(guest().LobbyList().QueryState.Value(), LobbyQueryState::Fetching);
  ASSERT_TRUE(Until({&guest}, [&] { return guest().LobbyList().QueryState.Value() == LobbyQueryState::Fetched; }));
  ASSERT_EQ(guest().LobbyList().CurrentLobbies().size(), 1u);
  const std::shared_ptr<LocalLobby>& listed = guest().LobbyList().CurrentLobbies().begin()->second;
  EXPECT_TRUE(listed->HasPassword.Value()) << "the list shows the lock";

  // A wrong password is told with the service's code, and a second try gets in.
  guest().JoinLobby(listed->LobbyID.Value(), std::nullopt, std::string("not-the-pw"));
  ASSERT_TRUE(Until({&guest}, [&] { return !guest.Notice().empty(); }));
  EXPECT_EQ(guest.Notice().rfind("Error joining lobby : (1206) ", 0), 0u) << guest.Notice();
  EXPECT_EQ(guest().LocalGameState(), State::JoinMenu);
  guest.DismissNotice();
  Wait(guest, 6.1);  // joins are one per window of 6.1 s
  guest().JoinLobby(listed->LobbyID.Value(), std::nullopt, std::string("secret-pw"));
  ASSERT_TRUE(Until({&host, &guest}, [&] {
    return guest().LocalGameState() == State::Lobby && host().LocalLobby().PlayerCount() == 2 &&
           guest().LocalLobby().PlayerCount() == 2;
  }, 12'000));
  EXPECT_FALSE(guest().LocalUser().IsHost.Value());
  ASSERT_EQ(LobbyIdOf(guest), LobbyIdOf(host));

  // Ready: the own entry follows only once the service reports the published status back.
  guest().SetLocalUserStatus(PlayerStatus::Ready);
  EXPECT_EQ(guest().LocalUser().UserStatus.Value(), PlayerStatus::Ready);
  EXPECT_NE(guest().LocalLobby().GetLocalPlayer(1)->UserStatus.Value(), PlayerStatus::Ready);
  ASSERT_TRUE(Until({&host, &guest}, [&] { return host().LocalLobby().GetLocalPlayer(1)->UserStatus.Value() == PlayerStatus::Ready; }));
  EXPECT_EQ(host().LocalLobby().LocalLobbyState.Value(), LobbyState::Lobby) << "one of two ready";
  host().SetLocalUserStatus(PlayerStatus::Ready);

  // Both ready: the host counts down, sets up the relay and hosts; the guest joins with the code.
  ASSERT_TRUE(Until({&host, &guest}, [&] {
    return host().NetworkStart() == LobbyGameManager::StartStage::Started &&
           guest().NetworkStart() == LobbyGameManager::StartStage::Started;
  }, 20'000)) << "host " << static_cast<int>(host().NetworkStart()) << ", guest " << static_cast<int>(guest().NetworkStart());
  EXPECT_EQ(guest().LocalLobby().LocalLobbyState.Value(), LobbyState::CountDown);
  EXPECT_FALSE(guest().LocalLobby().RelayCode.Value().value_or("").empty()) << "the host's code reached the guest";
  EXPECT_TRUE(host().NeedsCleanup() && guest().NeedsCleanup());
  ASSERT_TRUE(Until({&host, &guest}, [&] { return host.Net().ConnectedClientsIds().size() == 2 && guest.Net().IsConnectedClient(); }, 20'000));
  EXPECT_TRUE(host.Net().Transport().UsesRelay() && guest.Net().Transport().UsesRelay());
  EXPECT_EQ(host.Frames(), 0u) << "every window put away for the match";
  EXPECT_EQ(guest.Frames(), 0u);

  // A late not-ready reaching the host opens the lobby again; the game under way goes on.
  guest().SetLocalUserStatus(PlayerStatus::Lobby);
  ASSERT_TRUE(Until({&host, &guest}, [&] { return host().LocalLobby().LocalLobbyState.Value() == LobbyState::Lobby; }));
  EXPECT_TRUE(host.Net().IsListening());

  // The end of the match: both back in the lobby, the networking layer down once.
  host().OnGameEnd();
  guest().OnGameEnd();
  EXPECT_FALSE(host.Net().IsListening());
  EXPECT_FALSE(guest.Net().IsListening());
  EXPECT_FALSE(host().NeedsCleanup());
  EXPECT_EQ(host().LocalGameState(), State::Lobby);
  EXPECT_EQ(host().LocalLobby().RelayCode.Value(), "");
  engine::LogCapture log;
  host().OnGameEnd();
  EXPECT_EQ(log.Count(engine::LogLevel::Info, "Switching Game State"), 0) << "a second end does nothing";
  ASSERT_TRUE(Until({&host, &guest}, [&] { return guest().LocalLobby().RelayCode.Value() == ""; }));
}

TEST(LobbyGameManager, AJoinerLeftWithoutARelayCodeGivesUpAndIsBackInTheLobby) {
  FlowServices services;
  OnlineGame guest(services.Url());
  // A host that counts down and never publishes its relay code.
  clienttest::Client hostClient(services.Url());
  auto signIn = hostClient.transport.Call<api::SignInResponse>(
      services::client::Method::Post, "/v1/auth/anonymous", api::ToJson(api::SignInRequest{"host", std::nullopt}),
      services::client::Auth::None);
  ASSERT_TRUE(clienttest::Pump(*hostClient.queue, signIn));
  hostClient.transport.SetSessionToken(signIn.Get().sessionToken);
  services::client::LobbyService lobbies(hostClient.transport);
  auto created = lobbies.CreateLobby("Silent", 2, {});
  ASSERT_TRUE(clienttest::Pump(*hostClient.queue, created));

  ASSERT_TRUE(Until({&guest}, [&] { return guest().SignInFinished(); }));
  guest().JoinLobby(created.Get().id, std::nullopt);
  ASSERT_TRUE(Until({&guest}, [&] { return guest().LocalGameState() == State::Lobby; }));
  api::UpdateLobbyRequest countDown;
  countDown.data["LocalLobbyState"] = api::LobbyDataValue{"2", api::Visibility::Public, std::nullopt};
  auto updated = lobbies.UpdateLobby(created.Get().id, countDown);
  ASSERT_TRUE(clienttest::Pump(*hostClient.queue, updated));

  ASSERT_TRUE(Until({&guest}, [&] { return guest().NetworkStart() == LobbyGameManager::StartStage::WaitingForRelayCode; }));
  // Twenty seconds of the game's clock: the headless clock runs ahead of the wall.
  ASSERT_TRUE(Until({&guest}, [&] { return guest().NetworkStart() == LobbyGameManager::StartStage::Failed; }, 30'000));
  EXPECT_EQ(guest.Notice(), "The host did not start the game in time.");
  EXPECT_FALSE(guest.Net().IsListening());
  EXPECT_FALSE(guest().NeedsCleanup());
  EXPECT_EQ(guest().LocalGameState(), State::Lobby);
  EXPECT_EQ(guest().LocalUser().UserStatus.Value(), PlayerStatus::Lobby);
}

TEST(LobbyGameManager, ARelayCodeAlreadyHeldIsUsedAtOnceAndARelayRefusalIsToldBackInTheLobby) {
  FlowServices services;
  OnlineGame guest(services.Url());
  clienttest::Client hostClient(services.Url());
  auto signIn = hostClient.transport.Call<api::SignInResponse>(
      services::client::Method::Post, "/v1/auth/anonymous", api::ToJson(api::SignInRequest{"host", std::nullopt}),
      services::client::Auth::None);
  ASSERT_TRUE(clienttest::Pump(*hostClient.queue, signIn));
  hostClient.transport.SetSessionToken(signIn.Get().sessionToken);
  services::client::LobbyService lobbies(hostClient.transport);
  services::client::CreateLobbyOptions options;
  options.data["RelayCode"] = api::LobbyDataValue{"ZZZZZZ", api::Visibility::Public, std::nullopt};
  auto created = lobbies.CreateLobby("Stale", 2, options);
  ASSERT_TRUE(clienttest::Pump(*hostClient.queue, created));

  ASSERT_TRUE(Until({&guest}, [&] { return guest().SignInFinished(); }));
  guest().JoinLobby(created.Get().id, std::nullopt);
  ASSERT_TRUE(Until({&guest}, [&] { return guest().LocalGameState() == State::Lobby; }));
  EXPECT_EQ(guest().LocalLobby().RelayCode.Value(), "ZZZZZZ");
  api::UpdateLobbyRequest countDown;
  countDown.data["LocalLobbyState"] = api::LobbyDataValue{"2", api::Visibility::Public, std::nullopt};
  auto updated = lobbies.UpdateLobby(created.Get().id, countDown);
  ASSERT_TRUE(clienttest::Pump(*hostClient.queue, updated));

  ASSERT_TRUE(Until({&guest}, [&] { return guest().NetworkStart() == LobbyGameManager::StartStage::Failed; }));
  EXPECT_EQ(guest.Notice().rfind("Couldn't start the online game : (1301) ", 0), 0u) << guest.Notice();
  EXPECT_FALSE(guest.Net().IsListening());
  EXPECT_EQ(guest().LocalGameState(), State::Lobby);
  EXPECT_EQ(guest().LocalUser().UserStatus.Value(), PlayerStatus::Lobby);
}

TEST(LobbyGameManager, RefusalsAndBadInputAreToldAndTheGameGoesOn) {
  FlowServices services;
  OnlineGame player(services.Url());
  ASSERT_TRUE(Until({&player}, [&] { return player().SignInFinished(); }));
  const std::string name = player().LocalUser().DisplayName.Value().value_or("");

  player().SetLocalUserName(std::string("   "));
  EXPECT_EQ(player.Notice(), "Empty Name not allowed.");
  EXPECT_EQ(player().LocalUser().DisplayName.Value(), name);
  player.DismissNotice();

  // A refresh while another is on its way yields nothing: the busy state ends, and the first's
  // answer fills the list.
  player().QueryLobbies();
  player().QueryLobbies();
  EXPECT_EQ(player().LobbyList().QueryState.Value(), LobbyQueryState::Error);
  ASSERT_TRUE(Until({&player}, [&] { return player().LobbyList().QueryState.Value() == LobbyQueryState::Fetched; }));

  // A second create within the create window is refused by the client: told, and the list stays.
  player().CreateLobby("First", false);
  ASSERT_TRUE(Until({&player}, [&] { return player().LocalGameState() == State::Lobby; }));
  player().LeaveLobby();
  player().CreateLobby("Second", false);
  ASSERT_TRUE(Until({&player}, [&] { return !player.Notice().empty(); }));
  EXPECT_EQ(player.Notice(), "Too many new lobbies at once. Try again in a few seconds.");
  player.DismissNotice();

  // Nothing to quick join: the service's refusal is told with its code.
  player().QuickJoin();
  ASSERT_TRUE(Until({&player}, [&] { return !player.Notice().empty(); }, 20'000));
  EXPECT_EQ(player.Notice().rfind("Error joining lobby : (1202) ", 0), 0u) << player.Notice();
}

TEST(LobbyGameManager, AnUnreachableServerIsToldAndTheListStopsWaiting) {
  OnlineGame player("http://127.0.0.1:" + std::to_string(clienttest::ClosedPort()));
  ASSERT_TRUE(Until({&player}, [&] { return player().SignInFinished(); }));
  EXPECT_FALSE(player().SignedIn());
  EXPECT_EQ(player().LocalUser().DisplayName.Value(), "LocalPlayer");
  player().QueryLobbies();
  ASSERT_TRUE(Until({&player}, [&] { return player().LobbyList().QueryState.Value() == LobbyQueryState::Error; }));
  EXPECT_EQ(player.Notice().rfind("Error listing lobbies : (1900) ", 0), 0u) << player.Notice();
}

// Two games in one lobby, the guest's leave held at the service so that a test decides when it
// is answered, whatever the machine's speed.
struct ALobbyOfTwo {
  void Enter() {
    ASSERT_TRUE(Until({&host, &guest}, [&] { return host().SignInFinished() && guest().SignInFinished(); }));
    host().CreateLobby("Den", false);
    ASSERT_TRUE(Until({&host}, [&] { return host().LocalGameState() == State::Lobby; }));
    guest().JoinLobby(LobbyIdOf(host), std::nullopt);
    ASSERT_TRUE(Until({&host, &guest}, [&] {
      return host().LocalLobby().PlayerCount() == 2 && guest().LocalGameState() == State::Lobby;
    }));
    held.Hold("DELETE", "/players/" + guest().LocalUser().ID.Value().value_or("?"));
  }
  // Closes the guest's window; true once its leave has reached the service.
  bool CloseTheGuest() {
    guest.game.app->QueueEvent(engine::AppEvent(engine::AppEventType::Quit));
    guest.game.app->Step();
    return held.AwaitHeld(1);
  }

  FlowServices services;
  clienttest::HeldRequests held{*services.server};
  OnlineGame host{services.Url()};
  OnlineGame guest{services.Url()};
};

// Waits in real time until none of the game's service calls is underway: every answer is then on
// its queue for the next frame.
bool CallsSettled(OnlineGame& g) {
  services::client::HttpTransport* transport = services::client::OnlineServices::Of(*g.game.app).Authentication().Transport();
  for (int i = 0; i < 20'000 && transport != nullptr && transport->CallsUnderway() != 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return transport == nullptr || transport->CallsUnderway() == 0;
}

TEST(LobbyGameManager, ClosingTheWindowInALobbyLeavesItFirstThenQuits) {
  ALobbyOfTwo lobby;
  ASSERT_NO_FATAL_FAILURE(lobby.Enter());
  auto& [services, held, host, guest] = lobby;
  ASSERT_TRUE(lobby.CloseTheGuest());
  // Most of the two seconds a quit waits at most, by the game's own clock.
  for (int i = 0; i < 90; ++i) guest.game.app->Step();
  EXPECT_TRUE(guest.game.app->IsRunning()) << "the game stays until its leave is answered";

  held.LetGo();
  ASSERT_TRUE(CallsSettled(guest));
  // Still short of the two seconds: it is the answer that ends the wait.
  ASSERT_TRUE(Until({&guest}, [&] { return !guest.game.app->IsRunning(); }, 5)) << "the answer ends the wait";
  ASSERT_TRUE(Until({&host}, [&] { return host().LocalLobby().PlayerCount() == 1; }));

  // In no lobby, a close quits at once.
  OnlineGame idle(services.Url());
  idle.game.app->QueueEvent(engine::AppEvent(engine::AppEventType::Quit));
  idle.game.app->Step();
  EXPECT_FALSE(idle.game.app->IsRunning());
}

TEST(LobbyGameManager, AClosedWindowWhoseLeaveGoesUnansweredQuitsAfterItsTwoSeconds) {
  ALobbyOfTwo lobby;
  ASSERT_NO_FATAL_FAILURE(lobby.Enter());
  auto& [services, held, host, guest] = lobby;
  ASSERT_TRUE(lobby.CloseTheGuest());
  ASSERT_TRUE(Until({&guest}, [&] { return !guest.game.app->IsRunning(); }, 600)) << "a dead service keeps no window open";
  EXPECT_EQ(host().LocalLobby().PlayerCount(), 2) << "the leave is still held";
  // Once the service takes it, the seat frees all the same.
  held.LetGo();
  ASSERT_TRUE(Until({&host}, [&] { return host().LocalLobby().PlayerCount() == 1; }));
}

TEST(LobbyGameManager, TheRelayIsReachedAtTheFirstSecureUdpEndpointOrElseTheFallback) {
  using E = api::ServerEndpoint;
  const E udp{"udp", "10.0.0.1", 7000, false, false};
  const E tcpSecure{"tcp", "10.0.0.2", 7001, true, true};
  const E udpSecure{"udp", "10.0.0.3", 7002, true, false};
  const E namedSecure{"udp", "relay.example", 7003, true, false};

  LobbyGameManager::Endpoint chosen = LobbyGameManager::GetEndpointForAllocation({udp, tcpSecure, udpSecure}, "192.0.2.9", 9);
  EXPECT_EQ(chosen.address, "10.0.0.3");
  EXPECT_EQ(chosen.port, 7002);
  EXPECT_TRUE(chosen.isSecure);

  chosen = LobbyGameManager::GetEndpointForAllocation({udp, tcpSecure}, "192.0.2.9", 9);
  EXPECT_EQ(chosen.address, "192.0.2.9");
  EXPECT_EQ(chosen.port, 9);
  EXPECT_FALSE(chosen.isSecure);

  chosen = LobbyGameManager::GetEndpointForAllocation({namedSecure}, "192.0.2.9", 9);
  EXPECT_FALSE(chosen.isSecure) << "a host that is no IPv4 address is passed over";

  EXPECT_EQ(LobbyGameManager::AddressFromEndpoint("10.1.2.3:7777"), "10.1.2.3");
  EXPECT_EQ(LobbyGameManager::AddressFromEndpoint("10.1.2.3"), "10.1.2.3");
}

}  // namespace
