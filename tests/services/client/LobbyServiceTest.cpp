/*
 * Plays whole online sessions through the lobby and relay clients against a real loopback server:
 * meeting in a lobby, refusals, relay join codes, and a check of the log for secrets. Each Player
 * signs in when it is made and has its own queue, so one player's answers and events arrive only
 * while that player is awaited. Lobby events collect in a Heard, which the tests search with
 * Until. A test waits for a subscription to be Subscribed before making the changes it expects
 * that player to hear.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/log/Log.h"
#include "services/api/Base64.h"
#include "services/client/LobbyService.h"
#include "services/client/RelayService.h"
#include "tests/services/client/ClientTestSupport.h"

namespace services::client {
namespace {

using api::ErrorCode;

// A signed-in player with the lobby and relay clients on their own main-thread queue.
struct Player {
  // The services are built on client.transport, so `client` has to stay declared ahead of them:
  // members are initialised in the order of declaration. The token is set last, and calls that
  // need a signed-in player work from then on.
  explicit Player(const std::string& url) : client(url), lobbies(client.transport), relay(client.transport) {
    auto signIn = client.transport.Call<api::SignInResponse>(Method::Post, "/v1/auth/anonymous",
                                                             api::ToJson(api::SignInRequest{"player", std::nullopt}),
                                                             Auth::None);
    if (!clienttest::Pump(*client.queue, signIn)) throw std::runtime_error("no sign-in");
    id = signIn.Get().playerId;
    token = signIn.Get().sessionToken;
    client.transport.SetSessionToken(token);
  }

  template <class T>
  T Await(const engine::Task<T>& task) {
    // For calls that should succeed. A refusal comes out of Get() as an exception and ends the
    // test there, so callers need not check.
    if (!clienttest::Pump(*client.queue, task)) throw std::runtime_error("the call never finished");
    return task.Get();
  }
  void Await(const engine::Task<>& task) {
    if (!clienttest::Pump(*client.queue, task)) throw std::runtime_error("the call never finished");
    task.Get();
  }
  template <class T>
  std::optional<ServiceException> Refusal(const engine::Task<T>& task) {
    clienttest::Pump(*client.queue, task);
    // For calls that should fail: gives nothing when the call succeeded, which is why callers
    // assert on the result before they read its code.
    return clienttest::FailureOf(task);
  }
  // Frames go by until `done` holds, a bounded number of times.
  template <class F>
  bool Until(F done) {
    // Drains this player's queue alone; events for another player stay queued until that one is
    // awaited. With a sleep of 1 ms a round, it gives up after 5 s or a little more.
    for (int i = 0; i < 5000 && !done(); ++i) {
      client.queue->Drain();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }

  clienttest::Client client;
  LobbyService lobbies;
  RelayService relay;
  std::string id;
  std::string token;
};

// Records what a lobby subscription reports. The callbacks hold a pointer to this object, so it
// must stay in place and outlive the subscription; the tests declare it just before the
// subscription, which is then destroyed first.
struct Heard {
  std::vector<api::LobbyChange> changes;
  int deleted = 0;
  int kicked = 0;
  std::vector<StreamState> states;

  LobbyEventCallbacks Callbacks() {
    LobbyEventCallbacks c;
    c.LobbyChanged = [this](const api::LobbyChange& change) { changes.push_back(change); };
    c.LobbyDeleted = [this] { ++deleted; };
    c.KickedFromLobby = [this] { ++kicked; };
    c.ConnectionStateChanged = [this](StreamState s) { states.push_back(s); };
    return c;
  }
  // Looks through everything heard so far, so it does not matter whether the change sought came
  // before or after the wait began.
  bool Any(const std::function<bool(const api::LobbyChange&)>& match) const {
    return std::any_of(changes.begin(), changes.end(), match);
  }
};

api::PlayerData Named(const std::string& name) {
  return {{"DisplayName", api::PlayerDataValue{name, api::Visibility::Member}}};
}

TEST(LobbyService, TwoPlayersMeetInALobbyAndHearEachOthersChanges) {
  clienttest::LocalServices services;
  Player host(services.Url());
  Player guest(services.Url());
  // Only the host asks to hear its own changes. The guest keeps the default, and the check on its
  // own update further down relies on that.
  host.lobbies.SetReportOwnChanges(true);

  CreateLobbyOptions made;
  made.password = "correct-horse";
  made.playerData = Named("Ann");
  api::LobbyRecord lobby = host.Await(host.lobbies.CreateLobby("Evening match", 2, made));
  EXPECT_EQ(lobby.hostId, host.id);
  EXPECT_EQ(lobby.lobbyCode.size(), 6u);
  EXPECT_TRUE(lobby.hasPassword);
  Heard atHost;
  auto hostEvents = host.lobbies.SubscribeToLobbyEvents(lobby.id, atHost.Callbacks());
  // The guest must not join before this holds, or the join could be part of the lobby's starting
  // state and never arrive as a change.
  ASSERT_TRUE(host.Until([&] { return hostEvents->State() == StreamState::Subscribed; }));

  api::QueryResponse listed = guest.Await(guest.lobbies.QueryLobbies({}));
  ASSERT_EQ(listed.results.size(), 1u);
  EXPECT_EQ(listed.results[0].id, lobby.id);
  std::string code = lobby.lobbyCode;
  // Typed in lower case, the code must still find the lobby. The parameter is unsigned because
  // tolower is undefined for negative char values.
  std::transform(code.begin(), code.end(), code.begin(), [](unsigned char c) { return std::tolower(c); });
  api::LobbyRecord joined = guest.Await(guest.lobbies.JoinLobbyByCode(code, {"correct-horse", Named("Bo")}));
  ASSERT_EQ(joined.players.size(), 2u);
  Heard atGuest;
  auto guestEvents = guest.lobbies.SubscribeToLobbyEvents(lobby.id, atGuest.Callbacks());
  ASSERT_TRUE(host.Until([&] {
    return atHost.Any([&](const api::LobbyChange& c) { return !c.playersJoined.empty() && c.playersJoined[0].player.id == guest.id; });
  }));
  // Waited for before the updates below, so that the guest is listening when they are made.
  ASSERT_TRUE(guest.Until([&] { return guestEvents->State() == StreamState::Subscribed; }));

  api::UpdatePlayerRequest ready;
  ready.data = std::map<std::string, std::optional<api::PlayerDataValue>>{
      {"UserStatus", api::PlayerDataValue{"4", api::Visibility::Member}}};
  guest.Await(guest.lobbies.UpdatePlayer(lobby.id, guest.id, ready));
  api::UpdateLobbyRequest countDown;
  countDown.data = std::map<std::string, std::optional<api::LobbyDataValue>>{
      {"LocalLobbyState", api::LobbyDataValue{"2", api::Visibility::Public, std::nullopt}}};
  countDown.isLocked = true;
  // One update carries both the data and the lock, after the guest's own update has been answered.
  host.Await(host.lobbies.UpdateLobby(lobby.id, countDown));

  auto setsState = [](const api::LobbyChange& c) { return c.data.added.contains("LocalLobbyState"); };
  auto guestReady = [](const api::LobbyChange& c) {
    // Players are told apart by their place in the lobby: the host made it and is 0, the guest
    // joined second and is 1.
    return !c.playerData.empty() && c.playerData[0].index == 1 && c.playerData[0].data.added.contains("UserStatus");
  };
  ASSERT_TRUE(guest.Until([&] { return atGuest.Any(setsState); }));
  ASSERT_TRUE(host.Until([&] { return atHost.Any(guestReady) && atHost.Any(setsState); }));
  EXPECT_TRUE(std::any_of(atGuest.changes.begin(), atGuest.changes.end(),
                          [](const api::LobbyChange& c) { return c.lobby.isLocked && c.lobby.isLocked->after; }));
  // The guest has already heard the lobby update, which was made after its own. Its own change is
  // therefore absent and not merely late.
  EXPECT_FALSE(atGuest.Any(guestReady)) << "a player's own change comes back only when asked for";
  for (std::size_t i = 1; i < atHost.changes.size(); ++i) {
    // A gap would mean a lost change and an equal number a repeated one. This works only because
    // the host also hears its own changes; the guest's list would lack the version of its own
    // update.
    EXPECT_EQ(atHost.changes[i].version, atHost.changes[i - 1].version + 1) << "every version, in order";
  }

  // Removal looks different from each side: the guest gets KickedFromLobby, while the host gets a
  // change listing the index that left, 1.
  host.Await(host.lobbies.RemovePlayer(lobby.id, guest.id));
  ASSERT_TRUE(guest.Until([&] { return atGuest.kicked == 1; }));
  ASSERT_TRUE(host.Until([&] { return atHost.Any([](const api::LobbyChange& c) { return c.playersLeft == std::vector<int>{1}; }); }));
  host.Await(host.lobbies.DeleteLobby(lobby.id));
  ASSERT_TRUE(host.Until([&] { return atHost.deleted == 1; }));
  auto gone = host.Refusal(host.lobbies.GetLobby(lobby.id));
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->code(), ErrorCode::LobbyNotFound);
}

TEST(LobbyService, RefusalsArriveWithTheServersCodeAndBadIdsNeverLeave) {
  clienttest::LocalServices services;
  Player host(services.Url());
  Player stranger(services.Url());
  CreateLobbyOptions made;
  made.password = "correct-horse";
  api::LobbyRecord lobby = host.Await(host.lobbies.CreateLobby("Locked away", 2, made));

  struct Case {
    const char* name;
    engine::Task<api::LobbyRecord> task;
    ErrorCode code;
  };
  // The six calls are made as the array is built and finish while the loop drains the stranger's
  // queue. The ids with a path or a query in them would alter the request's address, so they are
  // refused as InvalidField; a well-formed but unknown id gets LobbyNotFound.
  Case cases[] = {
      {"unknown lobby", stranger.lobbies.GetLobby("no-such-lobby"), ErrorCode::LobbyNotFound},
      {"a path for an id", stranger.lobbies.GetLobby("../auth/anonymous"), ErrorCode::InvalidField},
      {"a query for an id", stranger.lobbies.JoinLobbyById("x?ownChanges=1", {}), ErrorCode::InvalidField},
      {"no password", stranger.lobbies.JoinLobbyById(lobby.id, {}), ErrorCode::PasswordMissing},
      {"wrong password", stranger.lobbies.JoinLobbyByCode(lobby.lobbyCode, {"wrong-horse", {}}), ErrorCode::PasswordIncorrect},
      {"another's data", stranger.lobbies.UpdatePlayer(lobby.id, host.id, {}), ErrorCode::NotAMember},
  };
  for (Case& c : cases) {
    std::optional<ServiceException> refused = stranger.Refusal(c.task);
    ASSERT_TRUE(refused) << c.name;
    EXPECT_EQ(refused->code(), c.code) << c.name << ": " << refused->what();
    EXPECT_NE(std::string(refused->what()).find("(" + std::to_string(static_cast<int>(c.code)) + ")"),
              std::string::npos);
  }
  // The host is still the only player, so neither failed join left a trace.
  EXPECT_EQ(host.Await(host.lobbies.GetLobby(lobby.id)).players.size(), 1u) << "nothing changed";
}

TEST(RelayService, AHostsAllocationIsJoinedByItsCodeAndTheCodeIsTheHostsAlone) {
  clienttest::LocalServices services;
  Player host(services.Url());
  Player guest(services.Url());
  api::RelayAllocationResponse allocation = host.Await(host.relay.CreateAllocation(1));
  // Asserted because the endpoints are read with at(0) further down.
  ASSERT_FALSE(allocation.serverEndpoints.empty());
  std::string code = host.Await(host.relay.GetJoinCode(allocation.allocationId));
  EXPECT_EQ(code.size(), 6u);
  std::string typed = code;
  std::transform(typed.begin(), typed.end(), typed.begin(), [](unsigned char c) { return std::tolower(c); });
  api::RelayJoinResponse joined = guest.Await(guest.relay.JoinAllocation(typed));
  // The guest receives the host's connection data along with an allocation of its own, so the two
  // ids must differ while the endpoint's port is the same.
  EXPECT_EQ(joined.hostConnectionData, allocation.connectionData);
  EXPECT_NE(joined.allocationId, allocation.allocationId);
  EXPECT_EQ(joined.serverEndpoints.at(0).port, allocation.serverEndpoints.at(0).port);

  // Knowing the allocation's id is not enough: the guest has joined it, but only the player who
  // created it may ask for its code.
  auto notTheirs = guest.Refusal(guest.relay.GetJoinCode(allocation.allocationId));
  ASSERT_TRUE(notTheirs);
  EXPECT_EQ(notTheirs->code(), ErrorCode::NotTheOwner);
  auto badId = guest.Refusal(guest.relay.GetJoinCode("a/b"));
  ASSERT_TRUE(badId);
  EXPECT_EQ(badId->code(), ErrorCode::InvalidField);
  // Six characters, as a real code has, so that it is refused for being unknown and not for its
  // length.
  auto noSuchCode = guest.Refusal(guest.relay.JoinAllocation("ZZZZZZ"));
  ASSERT_TRUE(noSuchCode);
  EXPECT_EQ(noSuchCode->code(), ErrorCode::JoinCodeNotFound);
}

// A whole online session, server and game in one process, with every line either of them logs:
// none may hold a session token, a lobby password, a relay key or a player's connection info.
TEST(OnlineSession, LogsNoTokenPasswordKeyOrConnectionInfo) {
  // Made before the server and read after the inner scope has closed, so the lines logged during
  // start and shutdown are searched too.
  engine::LogCapture log;
  std::vector<std::string> secrets;
  {
    clienttest::LocalServices services;
    Player host(services.Url());
    Player guest(services.Url());
    CreateLobbyOptions made;
    made.password = "hunter2-hunter2";
    secrets.push_back(*made.password);
    api::LobbyRecord lobby = host.Await(host.lobbies.CreateLobby("Logged", 2, made));
    Heard heard;
    auto events = host.lobbies.SubscribeToLobbyEvents(lobby.id, heard.Callbacks());
    guest.Await(guest.lobbies.JoinLobbyByCode(lobby.lobbyCode, {made.password, {}}));
    api::RelayAllocationResponse allocation = host.Await(host.relay.CreateAllocation(1));
    // Keys and connection data are raw bytes, so it is their Base64 text that is looked for in the
    // log.
    secrets.push_back(api::EncodeBase64(allocation.key));
    secrets.push_back(api::EncodeBase64(allocation.connectionData));
    api::RelayJoinResponse joined = guest.Await(guest.relay.JoinAllocation(host.Await(host.relay.GetJoinCode(allocation.allocationId))));
    secrets.push_back(api::EncodeBase64(joined.key));
    api::UpdatePlayerRequest reach;
    reach.allocationId = joined.allocationId;
    reach.connectionInfo = "192.0.2.44:50123";
    secrets.push_back(*reach.connectionInfo);
    guest.Await(guest.lobbies.UpdatePlayer(lobby.id, guest.id, reach));
    // Waits until the connection info has come back to the host as an event, so that the stream's
    // handling of it has also had its chance to log.
    ASSERT_TRUE(host.Until([&] { return heard.Any([](const api::LobbyChange& c) { return !c.connectionInfo.empty(); }); }));
    // A refused password is worth its own try, since the error path logs other lines than a
    // successful join.
    auto wrong = guest.Refusal(guest.lobbies.JoinLobbyById(lobby.id, {"not-the-password", {}}));
    ASSERT_TRUE(wrong);
    secrets.push_back("not-the-password");
    secrets.push_back(host.token);
    secrets.push_back(guest.token);
  }
  // Without this, a capture that caught nothing would pass the search below.
  ASSERT_GT(log.Lines().size(), 10u) << "the session was logged";
  for (const engine::LogLine& line : log.Lines()) {
    for (const std::string& secret : secrets) {
      EXPECT_EQ(line.message.find(secret), std::string::npos) << line.message;
    }
  }
}

}  // namespace
}  // namespace services::client
