// The lobby client against a real services server on loopback, every player on one main thread
// and one clock that the tests move.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/log/Log.h"
#include "game/lobby/LobbyConverters.h"
#include "game/lobby/LobbyManager.h"
#include "game/lobby/LocalLobby.h"
#include "services/api/ErrorCodes.h"
#include "services/client/LobbyService.h"
#include "tests/game/lobby/LobbyTestSupport.h"
#include "tests/services/client/ClientTestSupport.h"

namespace {

using lobbytest::FailureOf;
using lobbytest::Player;
using lobbytest::World;
namespace api = services::api;

// A player in a lobby with a local copy bound to its events, as the online flow keeps one.
struct Member {
  Member(World& world, const std::string& name) : player(world, name) {}

  // Call this once the player has created or joined the lobby. The local copy is filled from the
  // record first and bound after, so events land on a copy that already holds the lobby. It
  // returns when the event stream is subscribed; without that wait a test could not tell a late
  // event from a missing one.
  void Bind(const api::LobbyRecord& record) {
    LobbyConverters::RemoteToLocal(&record, local.get());
    player.Await(player.lobby->BindLocalLobbyToRemote(record.id, local));
    // What others do next is then sure to reach this member's stream.
    if (!player.world.Until([&] { return player.lobby->EventsState() == services::client::StreamState::Subscribed; })) {
      // A throw ends the whole test body, while a fatal assertion in a helper would return from
      // the helper alone and let the test run on with an unbound copy.
      throw std::runtime_error("the lobby's events never came");
    }
  }
  // The names come in the order the local copy holds its players, so a comparison with this list
  // checks the seating as well as who is present. A player without a display name shows as "?".
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& member : local->LocalPlayers()) names.push_back(member->DisplayName.Value().value_or("?"));
    return names;
  }

  Player player;
  // The same object is filled in Bind and handed to the lobby client, so changes that arrive as
  // events can be read here without asking the service.
  std::shared_ptr<LocalLobby> local = std::make_shared<LocalLobby>();
};

// One lobby is carried through its life, and each part builds on the one before. Ann holds index 0
// and Bob index 1 until he leaves, which is what the GetLocalPlayer(1) checks rely on.
TEST(LobbyManager, PlayersCreateListJoinAndFollowEachOthersChanges) {
  World world;
  Member host(world, "Ann");
  Member guest(world, "Bob");
  Member third(world, "Cy");

  std::optional<api::LobbyRecord> created =
      host.player.Await(host.player.lobby->CreateLobbyAsync("Friday table", 4, false, *host.player.me, std::nullopt));
  ASSERT_TRUE(created);
  EXPECT_EQ(created->hostId, host.player.Id());
  EXPECT_EQ(created->players.at(0).data.at("DisplayName").value, "Ann");
  EXPECT_EQ(created->players.at(0).data.at("DisplayName").visibility, api::Visibility::Member);
  EXPECT_TRUE(host.player.lobby->HeartbeatRunning()) << "the creator keeps its lobby alive";
  // The host is bound before anyone joins, so it follows the later joins through its events. The
  // update after it publishes the data of this freshly filled copy.
  host.Bind(*created);
  host.player.Await(host.player.lobby->UpdateLobbyDataAsync(LobbyConverters::LocalToRemoteLobbyData(*host.local)));

  // The list is sent when its window closes, 1.1 s on.
  engine::Task<std::optional<api::QueryResponse>> listing = guest.player.lobby->RetrieveLobbyListAsync();
  // The clock has to be moved for the list to be sent at all. The limit of 2000 ms leaves room
  // beyond the 1.1 s window.
  ASSERT_TRUE(world.AdvanceUntil([&] { return listing.IsDone(); }, 2000));
  ASSERT_TRUE(listing.Get());
  ASSERT_EQ(listing.Get()->results.size(), 1u);
  EXPECT_EQ(listing.Get()->results[0].name, "Friday table");

  std::optional<api::LobbyRecord> joined =
      guest.player.Await(guest.player.lobby->JoinLobbyAsync(created->id, std::nullopt, *guest.player.me));
  ASSERT_TRUE(joined);
  // The answer to the join already counts the joiner: Ann and Bob make two.
  EXPECT_EQ(joined->players.size(), 2u);
  EXPECT_EQ(guest.player.lobby->CurrentLobby()->id, created->id);
  EXPECT_FALSE(guest.player.lobby->HeartbeatRunning()) << "joiners never run the heartbeat";
  guest.Bind(*joined);
  // Bob's join was no call of the host's, so the host hears of it through its event stream. That
  // takes real time, hence a wait and not a plain expectation.
  ASSERT_TRUE(world.Until([&] { return host.local->PlayerCount() == 2; }));
  EXPECT_EQ(host.Names(), (std::vector<std::string>{"Ann", "Bob"}));
  EXPECT_FALSE(host.local->GetLocalPlayer(1)->IsHost.Value());

  // The code is read in capitals, whatever the player typed.
  std::string code = created->lobbyCode;
  // The parameter is an unsigned char because std::tolower is undefined for negative values other
  // than EOF, which a plain char can hold.
  std::transform(code.begin(), code.end(), code.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::optional<api::LobbyRecord> byCode =
      third.player.Await(third.player.lobby->JoinLobbyAsync(std::string(), code, *third.player.me));
  ASSERT_TRUE(byCode);
  EXPECT_EQ(byCode->id, created->id);
  third.Bind(*byCode);
  // Both earlier members are waited for, since each has a stream of its own and one may hear of
  // the join before the other.
  ASSERT_TRUE(world.Until([&] { return host.local->PlayerCount() == 3 && guest.local->PlayerCount() == 3; }));
  EXPECT_EQ(guest.Names(), (std::vector<std::string>{"Ann", "Bob", "Cy"}));

  // A member's own data reaches the others.
  guest.player.me->UserStatus.SetValue(PlayerStatus::Ready);
  guest.player.me->Emote.SetValue(EmoteType::Smile);
  guest.player.Await(guest.player.lobby->UpdatePlayerDataAsync(LobbyConverters::LocalToRemoteUserData(guest.player.me.get())));
  ASSERT_TRUE(world.Until([&] {
    return host.local->GetLocalPlayer(1)->UserStatus.Value() == PlayerStatus::Ready &&
           third.local->GetLocalPlayer(1)->UserStatus.Value() == PlayerStatus::Ready;
  }));
  // The smile was sent in the same update as the status, so once the host's copy shows Ready it
  // can be checked without another wait.
  EXPECT_EQ(host.local->GetLocalPlayer(1)->Emote.Value(), EmoteType::Smile);

  // The host's shared state locks the lobby while the match counts down, and opens it again.
  host.player.Await(host.player.lobby->UpdateLobbyDataAsync({{"LocalLobbyState", "2"}, {"RelayCode", "RC42"}}));
  EXPECT_TRUE(host.player.lobby->CurrentLobby()->isLocked);
  ASSERT_TRUE(world.Until([&] { return guest.local->Locked.Value() && guest.local->RelayCode.Value() == "RC42"; }));
  EXPECT_EQ(guest.local->LocalLobbyState.Value(), LobbyState::CountDown);
  // Here the state is sent without the relay code. The code set before must survive, so an update
  // adds to the lobby's data and does not replace it.
  host.player.Await(host.player.lobby->UpdateLobbyDataAsync({{"LocalLobbyState", "1"}}));
  EXPECT_FALSE(host.player.lobby->CurrentLobby()->isLocked);
  EXPECT_EQ(host.player.lobby->CurrentLobby()->data.at("RelayCode").value, "RC42") << "earlier data travels with a merge";
  ASSERT_TRUE(world.Until([&] { return !third.local->Locked.Value(); }));
  EXPECT_EQ(third.local->LocalLobbyState.Value(), LobbyState::Lobby);

  // The relay code taken away empties it on every copy.
  services::client::LobbyService direct(*host.player.authentication.Transport());
  api::UpdateLobbyRequest removal;
  // An entry that is present but holds no value asks for the key to be removed, whereas a key left
  // out of the request stays as it is.
  removal.data["RelayCode"] = std::nullopt;
  host.player.Await(direct.UpdateLobby(created->id, removal));
  ASSERT_TRUE(world.Until([&] { return guest.local->RelayCode.Value() == ""; }));

  // A leave: the member goes from every copy, and the leaver is out.
  guest.player.Await(guest.player.lobby->LeaveLobbyAsync());
  EXPECT_FALSE(guest.player.lobby->CurrentLobby());
  ASSERT_TRUE(world.Until([&] { return host.local->PlayerCount() == 2 && third.local->PlayerCount() == 2; }));
  EXPECT_EQ(host.Names(), (std::vector<std::string>{"Ann", "Cy"}));

  // The host leaves: the service names a new host, and every copy follows.
  host.player.Await(host.player.lobby->LeaveLobbyAsync());
  // The new host's id is the signal waited for. By then Ann must also be gone from the copy and
  // the host flag must have moved, so the two checks after it need no wait of their own.
  ASSERT_TRUE(world.Until([&] { return third.local->HostID.Value() == third.player.Id(); }));
  EXPECT_EQ(third.local->PlayerCount(), 1);
  EXPECT_TRUE(third.local->GetLocalPlayer(0)->IsHost.Value());
  // The heartbeat ticks every 8 s, so moving the clock by 8000 ms is sure to pass one tick, and at
  // that tick the loop finds that the host has left.
  world.Advance(8000);
  EXPECT_FALSE(host.player.lobby->HeartbeatRunning()) << "the loop ends at its first tick out of the lobby";
}

TEST(LobbyManager, QuickJoinFindsALobbyOfTheAskedColourOnly) {
  World world;
  Member host(world, "Ann");
  Player blue(world, "Blue");
  Player green(world, "Green");
  Player any(world, "Any");

  std::optional<api::LobbyRecord> created =
      host.player.Await(host.player.lobby->CreateLobbyAsync("Green room", 4, false, *host.player.me, std::nullopt));
  ASSERT_TRUE(created);
  // Colour "2" is the one the search for Green has to match and the search for Blue has to miss.
  // It must be published before the searches start, as a lobby has no other way to show its colour
  // to them.
  host.player.Await(host.player.lobby->UpdateLobbyDataAsync({{"LocalLobbyColor", "2"}, {"LocalLobbyState", "1"}}));
  EXPECT_EQ(host.player.lobby->CurrentLobby()->data.at("LocalLobbyColor").index, api::IndexSlot::N1)
      << "the colour is what lists filter on";

  // Three different players search at the same time, because a second quick join by one player
  // within its window would be refused by the client. Their windows run side by side on the shared
  // clock, so one advance of 11 s covers all three.
  engine::Task<std::optional<api::LobbyRecord>> wrong = blue.lobby->QuickJoinLobbyAsync(*blue.me, LobbyColor::Blue);
  engine::Task<std::optional<api::LobbyRecord>> right = green.lobby->QuickJoinLobbyAsync(*green.me, LobbyColor::Green);
  engine::Task<std::optional<api::LobbyRecord>> unfiltered = any.lobby->QuickJoinLobbyAsync(*any.me);
  ASSERT_TRUE(world.AdvanceUntil([&] { return wrong.IsDone() && right.IsDone() && unfiltered.IsDone(); }, 11'000));

  // The refusal is an error from the service, not an empty result, so it is read through
  // FailureOf, which hands it over as a value whose code can be compared.
  std::optional<services::client::ServiceException> refused = FailureOf(wrong);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->code(), api::ErrorCode::NoOpenLobby);
  EXPECT_FALSE(blue.lobby->CurrentLobby());
  ASSERT_TRUE(right.Get());
  EXPECT_EQ(right.Get()->id, created->id);
  ASSERT_TRUE(unfiltered.Get());
  EXPECT_EQ(unfiltered.Get()->id, created->id);
  // The two joins may reach the service in either order. The first to arrive sees two players in
  // its answer, the host and itself, and the second sees three, so the larger count is the one
  // that proves both got in.
  EXPECT_EQ(std::max(right.Get()->players.size(), unfiltered.Get()->players.size()), 3u) << "both are in";
}

// Neither member calls leave here. Their clients hear from events that they were removed or that
// the lobby ended, which is why both must be bound first.
TEST(LobbyManager, AKickedPlayerIsOutAndALobbyThatEndsIsLeft) {
  World world;
  Member host(world, "Ann");
  Member guest(world, "Bob");
  Member other(world, "Cy");
  std::optional<api::LobbyRecord> created =
      host.player.Await(host.player.lobby->CreateLobbyAsync("Table", 3, false, *host.player.me, std::nullopt));
  ASSERT_TRUE(created);
  for (Member* member : {&guest, &other}) {
    std::optional<api::LobbyRecord> joined =
        member->player.Await(member->player.lobby->JoinLobbyAsync(created->id, std::nullopt, *member->player.me));
    ASSERT_TRUE(joined);
    member->Bind(*joined);
    world.Advance(6100);  // the join window
  }

  // The capture starts after the joins, so the counts below cover the kick and the end of the
  // lobby alone.
  engine::LogCapture log;
  services::client::LobbyService direct(*host.player.authentication.Transport());
  host.player.Await(direct.RemovePlayer(created->id, guest.player.Id()));
  ASSERT_TRUE(world.Until([&] { return !guest.player.lobby->CurrentLobby(); }));
  // Exactly one line means that the kick was handled once and took nobody else out of the lobby.
  EXPECT_EQ(log.Count(engine::LogLevel::Info, "Left Lobby"), 1);

  // The host ends the lobby: the remaining member leaves it, though the service no longer knows it.
  host.player.Await(direct.DeleteLobby(created->id));
  ASSERT_TRUE(world.Until([&] { return !other.player.lobby->CurrentLobby(); }));
  // This is the warning a call gives when the client holds no lobby. None may appear, so ending
  // the lobby must not set off a second leave after the first has cleared the record.
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "not currently in a lobby"), 0);
}

TEST(LobbyManager, AMemberWhoseStreamFellTooFarBehindReadsTheLobbyAgain) {
  // With a history of two, the four updates made further down push the version the guest joined at
  // out of what the service keeps. The guest's stream then cannot be caught up change by change.
  World world([](services::server::ServerOptions& options) { options.lobbies.rules.historyLength = 2; });
  Member host(world, "Ann");
  Member guest(world, "Bob");
  std::optional<api::LobbyRecord> created =
      host.player.Await(host.player.lobby->CreateLobbyAsync("Busy", 2, false, *host.player.me, std::nullopt));
  ASSERT_TRUE(created);
  std::optional<api::LobbyRecord> joined =
      guest.player.Await(guest.player.lobby->JoinLobbyAsync(created->id, std::nullopt, *guest.player.me));
  ASSERT_TRUE(joined);
  // The copy is filled by hand because Bind would subscribe at once. The updates have to happen
  // between the join and the binding for the guest to fall behind.
  LobbyConverters::RemoteToLocal(&*joined, guest.local.get());
  for (int i = 1; i <= 4; ++i) {
    host.player.Await(host.player.lobby->UpdateLobbyDataAsync({{"RelayCode", "R" + std::to_string(i)}}));
  }

  // Bound from the version it joined at, which the service no longer keeps.
  guest.player.Await(guest.player.lobby->BindLocalLobbyToRemote(joined->id, guest.local));
  ASSERT_TRUE(world.Until([&] { return guest.player.lobby->EventsState() == services::client::StreamState::Subscribed; }));
  // The resync comes on the server's own time; the fetch it starts then waits out the get window.
  ASSERT_TRUE(world.Until([&] {
    // The condition moves the clock by 10 ms each time it is tried. Both kinds of time are needed:
    // real time for the server's message to arrive, and the shared clock for the client's get
    // window to pass.
    world.Advance(10);
    return guest.local->RelayCode.Value() == "R4";
  }));
  // The client's own record and the bound copy are separate objects, and the fetch has to bring
  // both up to date.
  EXPECT_EQ(guest.player.lobby->CurrentLobby()->data.at("RelayCode").value, "R4");
  EXPECT_EQ(guest.local->PlayerCount(), 2);
}

// ---- the limiters' figures, on the shared clock

TEST(LobbyManager, TwoListsAskedTogetherGiveOneAnswerAfterItsWindowAndNoneAtOnce) {
  World world;
  Player player(world, "Ann");
  engine::Task<std::optional<api::QueryResponse>> first = player.lobby->RetrieveLobbyListAsync();
  // The second request asks for another colour and is still turned away, so the window counts list
  // requests whatever their filter.
  engine::Task<std::optional<api::QueryResponse>> second = player.lobby->RetrieveLobbyListAsync(LobbyColor::Green);
  world.Settle();
  ASSERT_TRUE(second.IsDone());
  EXPECT_FALSE(second.Get()) << "a list already queued: none at once";
  // Nothing has moved the clock since the first request, as Settle delivers answers without
  // advancing it. The difference measured below is therefore the full window: 1090 ms is still too
  // early, and 1100 ms is when the answer comes.
  const std::int64_t start = world.Now();
  world.Advance(1090);
  EXPECT_FALSE(first.IsDone()) << "nothing is asked before the window closes";
  ASSERT_TRUE(world.AdvanceUntil([&] { return first.IsDone(); }, 100));
  EXPECT_EQ(world.Now() - start, 1100);
  ASSERT_TRUE(first.Get()) << "the first gets the service's answer";
  // An empty result is an answer from the service, unlike the missing one that the second request
  // got.
  EXPECT_TRUE(first.Get()->results.empty());
}

TEST(LobbyManager, ACreateWithinTheWindowIsRefusedAndOneAfterItIsSentAtOnce) {
  World world;
  Player player(world, "Ann");
  ASSERT_TRUE(player.Await(player.lobby->CreateLobbyAsync("One", 2, false, *player.me, std::nullopt)));
  // The player leaves first, so that the refusal below comes from the window and not from being in
  // a lobby already.
  player.Await(player.lobby->LeaveLobbyAsync());

  world.Advance(3000);
  engine::LogCapture log;
  engine::Task<std::optional<api::LobbyRecord>> refused =
      player.lobby->CreateLobbyAsync("Two", 2, false, *player.me, std::nullopt);
  // There is no Settle before this check: the task must be finished when the call returns.
  ASSERT_TRUE(refused.IsDone()) << "refused outright, no wait";
  EXPECT_FALSE(refused.Get());
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "Create Lobby hit the rate limit."), 1);

  // The clock now stands 3 s + 4 s = 7 s after the first create. The refused try at 3 s must not
  // have started the window anew, or this create could be refused as well.
  world.Advance(4000);
  std::optional<api::LobbyRecord> sent = player.Await(player.lobby->CreateLobbyAsync("Three", 2, false, *player.me, "hunter22"));
  ASSERT_TRUE(sent) << "7 s on, a create goes at once";
  EXPECT_EQ(sent->name, "Three");
  EXPECT_TRUE(sent->hasPassword);
}

TEST(LobbyManager, AQuickJoinIsSentWhenItsTenSecondWindowCloses) {
  World world;
  Player host(world, "Ann");
  Player joiner(world, "Bob");
  ASSERT_TRUE(host.Await(host.lobby->CreateLobbyAsync("Open", 2, false, *host.me, std::nullopt)));
  engine::LogCapture log;
  engine::Task<std::optional<api::LobbyRecord>> joining = joiner.lobby->QuickJoinLobbyAsync(*joiner.me);
  const std::int64_t start = world.Now();
  world.Advance(5000);
  // This try comes 5 s into the window. It is refused and must not delay the first one, which
  // still goes out at 10.1 s as measured from its own start.
  engine::Task<std::optional<api::LobbyRecord>> again = joiner.lobby->QuickJoinLobbyAsync(*joiner.me);
  ASSERT_TRUE(again.IsDone()) << "a second quick join in the window is refused outright";
  EXPECT_FALSE(again.Get());
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "Quick Join Lobby hit the rate limit."), 1);

  // 5000 + 5090 = 10,090 ms, which is 10 ms short of the window's end.
  world.Advance(5090);
  EXPECT_FALSE(joining.IsDone());
  // The count looks for the request at the Info level. The refused try was logged as a warning in
  // other words, so it does not add to it.
  EXPECT_EQ(log.Count(engine::LogLevel::Info, "quick-join"), 0) << "the service has not been asked yet";
  ASSERT_TRUE(world.AdvanceUntil([&] { return joining.IsDone(); }, 100));
  EXPECT_EQ(world.Now() - start, 10'100);
  ASSERT_TRUE(joining.Get());
  EXPECT_EQ(log.Count(engine::LogLevel::Info, "quick-join"), 1);
}

TEST(LobbyManager, OfQuickPlayerUpdatesFourGoAtOnceTheFifthAfterTheWindowAndASixthIsDropped) {
  World world;
  Player player(world, "Ann");
  ASSERT_TRUE(player.Await(player.lobby->CreateLobbyAsync("Mine", 2, false, *player.me, std::nullopt)));

  std::vector<engine::Task<>> updates;
  // The five are started without waiting for one another, all at the same moment on the clock.
  // Four fit the window's allowance, and the fifth is queued until the window closes.
  for (int i = 1; i <= 5; ++i) updates.push_back(player.lobby->UpdatePlayerDataAsync({{"DisplayName", "v" + std::to_string(i)}}));
  world.Settle();
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(updates[static_cast<std::size_t>(i)].IsDone()) << "update " << i + 1;
  EXPECT_FALSE(updates[4].IsDone());
  // The four go one after another, in the order asked: the last of them is what the service keeps.
  EXPECT_EQ(player.lobby->CurrentLobby()->players[0].data.at("DisplayName").value, "v4");

  // The sixth finds the fifth already waiting. Its task ends at once and its data is merged into
  // the waiting update, so a finished task does not mean here that the value has reached the
  // service.
  engine::Task<> sixth = player.lobby->UpdatePlayerDataAsync({{"DisplayName", "v6"}});
  world.Settle();
  EXPECT_TRUE(sixth.IsDone()) << "no call of its own while the fifth waits";
  const std::int64_t start = world.Now();
  ASSERT_TRUE(world.AdvanceUntil([&] { return updates[4].IsDone(); }, 6000));
  // The clock has stood still since the first update, so these 5100 ms are the whole window.
  EXPECT_EQ(world.Now() - start, 5100);
  updates[4].Get();
  // Its value is not lost: it goes out with the fifth, so the others see the player as they are.
  EXPECT_EQ(player.lobby->CurrentLobby()->players[0].data.at("DisplayName").value, "v6");
}

// Two updates of one record asked for back to back: the second waits for the first's answer, so
// the service ends with the later one however the two calls would have raced.
TEST(LobbyManager, AnUpdateWaitsForTheAnswerToTheOneBeforeSoTheLaterOneIsKept) {
  World world;
  clienttest::HeldRequests held(*world.server);
  Player player(world, "Ann");
  std::optional<api::LobbyRecord> created =
      player.Await(player.lobby->CreateLobbyAsync("Mine", 2, false, *player.me, std::nullopt));
  ASSERT_TRUE(created);
  services::client::LobbyService direct(*player.authentication.Transport());
  // Each case names one kind of update and how to read its value back from a record. The same
  // reader then serves for the client's own record and for the one fetched from the service.
  struct Case {
    const char* what;
    std::string held;  // the path part of the first update's request
    std::function<engine::Task<>(const std::string&)> update;
    std::function<std::string(const api::LobbyRecord&)> kept;
    std::string earlier, later;
  };
  // Both pairs end on a value other than the one they start with, so the value kept tells which
  // update came last. The player's own entry goes from "2" to "4" and the lobby's state from "2"
  // to "1".
  const Case cases[] = {
      {"the own entry", "/players/" + player.Id(),
       [&](const std::string& v) { return player.lobby->UpdatePlayerDataAsync({{"UserStatus", v}}); },
       [](const api::LobbyRecord& r) { return r.players.at(0).data.at("UserStatus").value; }, "2", "4"},
      {"the lobby", created->id,
       [&](const std::string& v) { return player.lobby->UpdateLobbyDataAsync({{"LocalLobbyState", v}}); },
       [](const api::LobbyRecord& r) { return r.data.at("LocalLobbyState").value; }, "2", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    held.Hold("PATCH", c.held);
    // One HeldRequests serves both rounds of the loop, so the count is taken relative to what it
    // held before this round.
    const int before = held.Held();
    engine::Task<> first = c.update(c.earlier);
    ASSERT_TRUE(held.AwaitHeld(before + 1)) << "the first reached the service";
    engine::Task<> second = c.update(c.later);
    // This lets the second update run as far as it can while the first is still held. Had it been
    // sent without waiting, two calls would be underway.
    world.queue->Drain();
    EXPECT_EQ(player.authentication.Transport()->CallsUnderway(), 1u) << "the second waits for the first's answer";
    held.LetGo();
    world.Settle();
    ASSERT_TRUE(first.IsDone() && second.IsDone());
    first.Get();
    second.Get();
    // The client's record must hold the later value too: an answer to the first update that was
    // applied last would put the earlier one back.
    EXPECT_EQ(c.kept(*player.lobby->CurrentLobby()), c.later);
    // The service's own record, read afresh once its window allows.
    world.Advance(1100);
    EXPECT_EQ(c.kept(player.Await(direct.GetLobby(created->id))), c.later) << "the later update is the one the service keeps";
  }
  // The last case set "2", which locks the lobby, and then "1", which unlocks it. In the opposite
  // order the lobby would have stayed locked.
  EXPECT_FALSE(player.lobby->CurrentLobby()->isLocked) << "the later state opens the lobby again";
}

// Ticks come every 8 s, but a ping is sent at a tick only if the 30.1 s window since the last ping
// has closed. That makes one ping in four ticks, 32 s apart.
TEST(LobbyManager, TheHeartbeatPingsOnceInFourTicksAndStopsWithTheLobby) {
  World world;
  Player player(world, "Ann");
  // The capture has to exist before the lobby is created, because the first ping goes out with the
  // creation.
  engine::LogCapture log;
  ASSERT_TRUE(player.Await(player.lobby->CreateLobbyAsync("Kept", 2, false, *player.me, std::nullopt)));
  auto pings = [&] { return log.Count(engine::LogLevel::Info, "/heartbeat"); };
  EXPECT_EQ(pings(), 1) << "the first ping goes with the lobby";
  world.Advance(31'000);
  EXPECT_EQ(pings(), 1) << "the ticks at 8, 16 and 24 s fall in the 30.1 s window";
  world.Advance(2000);
  EXPECT_EQ(pings(), 2) << "the tick at 32 s";
  // The clock goes from 33 s to 65 s. The ticks at 40, 48 and 56 s fall in the window that the
  // ping at 32 s opened, which closes at 62.1 s, so the next ping waits for the tick at 64 s.
  world.Advance(32'000);
  EXPECT_EQ(pings(), 3) << "and at 64 s";

  player.lobby->Dispose();
  // From 65 s to 73 s the clock passes the tick at 72 s, which is where the loop notices the
  // disposal and ends.
  world.Advance(8000);
  EXPECT_FALSE(player.lobby->HeartbeatRunning());
  EXPECT_EQ(pings(), 3);
}

TEST(LobbyManager, RefusalsThatNeedNoServiceYieldNoneAndSendNothing) {
  World world;
  Player player(world, "Ann");
  engine::LogCapture log;
  // With neither an id nor a code there is nothing to join, so the task is finished as soon as the
  // call returns.
  engine::Task<std::optional<api::LobbyRecord>> nowhere = player.lobby->JoinLobbyAsync(std::nullopt, std::nullopt, *player.me);
  ASSERT_TRUE(nowhere.IsDone());
  EXPECT_FALSE(nowhere.Get());
  engine::Task<std::optional<api::LobbyRecord>> empty = player.lobby->JoinLobbyAsync(std::string(), std::string(), *player.me);
  EXPECT_FALSE(player.Await(empty));

  // Out of a lobby, each of these warns and sends nothing.
  player.Await(player.lobby->UpdateLobbyDataAsync({{"LocalLobbyState", "1"}}));
  player.Await(player.lobby->UpdatePlayerDataAsync({{"DisplayName", "x"}}));
  player.Await(player.lobby->SendHeartbeatPingAsync());
  player.Await(player.lobby->DeleteLobbyAsync());
  EXPECT_FALSE(player.Await(player.lobby->GetLobbyAsync()));
  // One warning for each of the five calls above: lobby data, player data, heartbeat, delete and
  // get. The two joins before them do not log this text.
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "LobbyManager not currently in a lobby."), 5);
  // Requests are logged with their path, so a count of zero for the lobby routes shows that
  // nothing was sent.
  EXPECT_EQ(log.Count(engine::LogLevel::Info, "/v1/lobbies"), 0);
}

TEST(LobbyManager, ServiceErrorsReachTheCallerAndAFailedLeaveKeepsTheLobby) {
  World world;
  Player host(world, "Ann");
  Player guest(world, "Bob");
  std::optional<api::LobbyRecord> created = host.Await(host.lobby->CreateLobbyAsync("Locked", 2, false, *host.me, "correct horse"));
  ASSERT_TRUE(created);

  engine::Task<std::optional<api::LobbyRecord>> wrong = guest.lobby->JoinLobbyAsync(created->id, std::nullopt, *guest.me, "wrong pass");
  world.Settle();
  // FailureOf can be asked again about the same task: here first whether it failed, then with
  // which code.
  ASSERT_TRUE(FailureOf(wrong));
  EXPECT_EQ(FailureOf(wrong)->code(), api::ErrorCode::PasswordIncorrect);
  EXPECT_FALSE(guest.lobby->CurrentLobby());

  // The host's lobby removed under it: its leave fails, and the record stays as it was.
  services::client::LobbyService direct(*host.authentication.Transport());
  // The host is a plain Player whose client was never bound to the lobby's events. Nothing tells
  // it of the deletion, so it still believes it is in the lobby when it leaves.
  host.Await(direct.DeleteLobby(created->id));
  engine::Task<> leaving = host.lobby->LeaveLobbyAsync();
  world.Settle();
  ASSERT_TRUE(FailureOf(leaving));
  EXPECT_EQ(FailureOf(leaving)->code(), api::ErrorCode::LobbyNotFound);
  // The record is cleared when a leave succeeds, not when it is asked for. After a failed one the
  // caller still finds the lobby here, even though the service no longer has it.
  ASSERT_TRUE(host.lobby->CurrentLobby());
  EXPECT_EQ(host.lobby->CurrentLobby()->id, created->id);
}

}  // namespace
