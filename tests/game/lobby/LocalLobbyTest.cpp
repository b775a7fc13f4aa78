/*
 * Checks the lobby's observable model without any server: a LocalPlayer, the LocalLobby that keeps
 * players in slots, and the LocalLobbyList that holds lobbies by key. Tests that watch events
 * subscribe lambdas once the setup is done, make a change and compare what was recorded, so they
 * pin the number and order of notifications as well as the final values. The members' handlers
 * matter most: a lobby listens to its members' status, and several tests follow that link through
 * removal, reset and the lobby's destruction.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/log/Log.h"
#include "game/lobby/FileTime.h"
#include "game/lobby/LocalLobby.h"
#include "game/lobby/LocalLobbyList.h"
#include "game/lobby/LocalPlayer.h"

namespace {

// Members start as non-hosts without an emote and, by default, in Lobby status, so a later switch
// to Ready is a real change and notifies.
std::shared_ptr<LocalPlayer> Player(const std::string& id, int index, const std::string& name = "",
                                    PlayerStatus status = PlayerStatus::Lobby) {
  return std::make_shared<LocalPlayer>(id, index, false, name, EmoteType::None, status);
}

TEST(LocalPlayerTest, ConstructionWritesTheArguments) {
  LocalPlayer player("p-1", 2, true, std::string("Ana"), EmoteType::Tongue, PlayerStatus::Ready);
  EXPECT_EQ(player.ID.Value(), "p-1");
  EXPECT_EQ(player.Index.Value(), 2);
  EXPECT_TRUE(player.IsHost.Value());
  EXPECT_EQ(player.DisplayName.Value(), "Ana");
  EXPECT_EQ(player.Emote.Value(), EmoteType::Tongue);
  EXPECT_EQ(player.UserStatus.Value(), PlayerStatus::Ready);
}

// The handler records each raise, so the list shows that a reset goes from InGame to Menu in a
// single step. The second reset writes Menu over Menu, which raises nothing.
TEST(LocalPlayerTest, ResetStateKeepsNameIdAndIndex) {
  LocalPlayer player("p-1", 2, true, std::string("Ana"), EmoteType::Smile, PlayerStatus::InGame);
  std::vector<PlayerStatus> statuses;
  player.UserStatus.onChanged.Subscribe([&](const PlayerStatus& s) { statuses.push_back(s); });
  player.ResetState();
  EXPECT_FALSE(player.IsHost.Value());
  EXPECT_EQ(player.Emote.Value(), EmoteType::None);
  EXPECT_EQ(statuses, std::vector<PlayerStatus>{PlayerStatus::Menu});
  EXPECT_EQ(player.DisplayName.Value(), "Ana");
  EXPECT_EQ(player.ID.Value(), "p-1");
  EXPECT_EQ(player.Index.Value(), 2);
  player.ResetState();
  EXPECT_EQ(statuses.size(), 1u) << "a second reset changes nothing";
}

// Reading the clock before and after construction brackets LastUpdated without a fixed time. The
// state is compared with the number 0, which is none of the LobbyState values 1, 2 and 4 checked
// in ValuesAreFixed.
TEST(LocalLobbyTest, StartsEmptyWithNoneTextsAndTheCurrentTime) {
  auto before = FileTime::Now();
  LocalLobby lobby;
  EXPECT_EQ(lobby.PlayerCount(), 0);
  EXPECT_FALSE(lobby.LobbyName.Value().has_value());
  EXPECT_FALSE(lobby.RelayServer.Value().has_value());
  EXPECT_EQ(static_cast<int>(lobby.LocalLobbyState.Value()), 0);
  EXPECT_EQ(lobby.LocalLobbyColor.Value(), LobbyColor::None);
  EXPECT_GE(lobby.LastUpdated.Value(), before);
  EXPECT_LE(lobby.LastUpdated.Value(), FileTime::Now());
}

// A text without a value is not the same as an empty one: the first SetValue goes from none to
// empty and notifies, the second finds an equal value and stays silent.
TEST(LocalLobbyTest, TheFirstEmptyTextNotifiesOnceOnEveryTextField) {
  LocalLobby lobby;
  for (CallbackValue<std::string>* field :
       {&lobby.LobbyID, &lobby.LobbyCode, &lobby.RelayCode, &lobby.LobbyName, &lobby.HostID}) {
    // The counter lives for one pass of the loop while the handler keeps a reference to it, so a
    // field must not be changed again after its pass.
    int calls = 0;
    field->onChanged.Subscribe([&](const std::optional<std::string>&) { ++calls; });
    field->SetValue(std::string());
    field->SetValue(std::string());
    EXPECT_EQ(calls, 1);
  }
}

// With one member PlayerCount() is 1, the first index past the end. It and -1 both give null, so
// callers can probe a slot without checking the range first.
TEST(LocalLobbyTest, GetLocalPlayerPastTheEndIsNone) {
  LocalLobby lobby;
  lobby.AddPlayer(0, Player("a", 0));
  EXPECT_NE(lobby.GetLocalPlayer(0), nullptr);
  EXPECT_EQ(lobby.GetLocalPlayer(lobby.PlayerCount()), nullptr);
  EXPECT_EQ(lobby.GetLocalPlayer(-1), nullptr);
}

// Adding at an occupied index inserts and does not replace: with a and b in slots 0 and 1, adding
// at 0 moves them to 1 and 2. The log counts slots from one and includes the newcomer in the
// total, hence "1/3" for index 0.
TEST(LocalLobbyTest, AddPlayerInsertsRaisesJoinedAndLogsTheSlot) {
  LocalLobby lobby;
  lobby.AddPlayer(0, Player("a", 0));
  lobby.AddPlayer(1, Player("b", 1));
  std::vector<std::shared_ptr<LocalPlayer>> joined;
  lobby.onUserJoined.Subscribe([&](const std::shared_ptr<LocalPlayer>& p) { joined.push_back(p); });

  engine::LogCapture log;
  auto newcomer = Player("c", 0, "Cleo");
  lobby.AddPlayer(0, newcomer);

  ASSERT_EQ(lobby.PlayerCount(), 3);
  EXPECT_EQ(lobby.GetLocalPlayer(0), newcomer);
  EXPECT_EQ(lobby.GetLocalPlayer(1)->ID.Value(), "a");
  EXPECT_EQ(lobby.GetLocalPlayer(2)->ID.Value(), "b");
  EXPECT_EQ(joined, std::vector<std::shared_ptr<LocalPlayer>>{newcomer});
  EXPECT_EQ(log.Count(engine::LogLevel::Info, "Added User: Cleo - c to slot 1/3"), 1);
}

// The handler reads PlayerCount() while the event is being raised. Removing index 1 of three
// members must record {1, 2}: the index the member had, and a count already lowered. After that c
// has moved from slot 2 to slot 1.
TEST(LocalLobbyTest, RemovePlayerRaisesLeftAfterTheMemberIsGone) {
  LocalLobby lobby;
  for (int i = 0; i < 3; ++i) lobby.AddPlayer(i, Player(std::string(1, static_cast<char>('a' + i)), i));
  std::vector<std::pair<int, int>> left;  // index, count seen
  lobby.onUserLeft.Subscribe([&](int index) { left.emplace_back(index, lobby.PlayerCount()); });

  lobby.RemovePlayer(1);
  EXPECT_EQ(left, (std::vector<std::pair<int, int>>{{1, 2}}));
  EXPECT_EQ(lobby.GetLocalPlayer(1)->ID.Value(), "c");
}

// The test's own pointer keeps the member alive after its removal, so its status can still change.
// Removal has to detach the lobby's handler, or this change would raise a count for someone no
// longer in the lobby.
TEST(LocalLobbyTest, ARemovedMemberNoLongerMovesTheReadyCount) {
  LocalLobby lobby;
  auto leaving = Player("a", 0);
  lobby.AddPlayer(0, leaving);
  int raises = 0;
  lobby.onUserReadyChange.Subscribe([&](int) { ++raises; });
  lobby.RemovePlayer(0);
  leaving->UserStatus.SetValue(PlayerStatus::Ready);
  EXPECT_EQ(raises, 0);
}

TEST(LocalLobbyTest, ReadyCountCountsOnlyReadyMembersOnEveryStatusChange) {
  LocalLobby lobby;
  auto a = Player("a", 0);
  auto b = Player("b", 1);
  lobby.AddPlayer(0, a);
  lobby.AddPlayer(1, b);
  std::vector<int> counts;
  lobby.onUserReadyChange.Subscribe([&](int count) { counts.push_back(count); });

  // The ready count goes 1, 2, then 1 as a moves on to InGame, which no longer counts as ready,
  // and 0 when b falls back to Connecting.
  a->UserStatus.SetValue(PlayerStatus::Ready);
  b->UserStatus.SetValue(PlayerStatus::Ready);
  a->UserStatus.SetValue(PlayerStatus::InGame);
  b->UserStatus.SetValue(PlayerStatus::Ready);  // no change, no raise
  b->UserStatus.SetValue(PlayerStatus::Connecting);
  EXPECT_EQ(counts, (std::vector<int>{1, 2, 1, 0}));
}

TEST(LocalLobbyTest, ResetLobbyClearsMembersAndJoinLeaveSubscribersButKeepsTheRest) {
  LocalLobby lobby;
  lobby.AddPlayer(0, Player("a", 0));
  // Each value set here differs from what a reset writes, so a cleared field can be told from one
  // left alone; the slot counts, for instance, go from 1 and 2 back to 4.
  lobby.LobbyName.SetValue(std::string("Room"));
  lobby.LobbyID.SetValue(std::string("L1"));
  lobby.LobbyCode.SetValue(std::string("ABCDEF"));
  lobby.RelayCode.SetValue(std::string("RELAY1"));
  lobby.HostID.SetValue(std::string("a"));
  lobby.LocalLobbyState.SetValue(LobbyState::InGame);
  lobby.Locked.SetValue(true);
  lobby.HasPassword.SetValue(true);
  lobby.Private.SetValue(true);
  lobby.LocalLobbyColor.SetValue(LobbyColor::Green);
  lobby.AvailableSlots.SetValue(1);
  lobby.MaxPlayerCount.SetValue(2);
  lobby.LastUpdated.SetValue(42);

  int joined = 0, left = 0, ready = 0;
  lobby.onUserJoined.Subscribe([&](const std::shared_ptr<LocalPlayer>&) { ++joined; });
  lobby.onUserLeft.Subscribe([&](int) { ++left; });
  lobby.onUserReadyChange.Subscribe([&](int) { ++ready; });

  lobby.ResetLobby();
  EXPECT_EQ(lobby.PlayerCount(), 0);
  EXPECT_EQ(left, 0) << "a reset raises no leave";
  // Reset texts are empty strings, not missing values as in a new lobby; an optional without a
  // value would not equal "".
  EXPECT_EQ(lobby.LobbyName.Value(), "");
  EXPECT_EQ(lobby.LobbyID.Value(), "");
  EXPECT_EQ(lobby.LobbyCode.Value(), "");
  EXPECT_FALSE(lobby.Locked.Value());
  EXPECT_FALSE(lobby.HasPassword.Value());
  EXPECT_FALSE(lobby.Private.Value());
  EXPECT_EQ(lobby.LocalLobbyColor.Value(), LobbyColor::None);
  EXPECT_EQ(lobby.AvailableSlots.Value(), 4);
  EXPECT_EQ(lobby.MaxPlayerCount.Value(), 4);
  EXPECT_EQ(lobby.RelayCode.Value(), "RELAY1");
  EXPECT_EQ(lobby.HostID.Value(), "a");
  EXPECT_EQ(lobby.LocalLobbyState.Value(), LobbyState::InGame);
  EXPECT_EQ(lobby.LastUpdated.Value(), 42);

  // The join and leave handlers went with the reset, so this add and remove reach neither counter.
  // The same player is then added again: a count of exactly 1 also shows that the removal detached
  // its status handler, since a leftover one would raise a second time.
  auto next = Player("b", 0);
  lobby.AddPlayer(0, next);
  lobby.RemovePlayer(0);
  EXPECT_EQ(joined, 0);
  EXPECT_EQ(left, 0);
  lobby.AddPlayer(0, next);
  next->UserStatus.SetValue(PlayerStatus::Ready);
  EXPECT_EQ(ready, 1) << "ready subscribers survive the reset";
}

// The lobby finds its host by comparing HostID with the members' IDs. The first host is set before
// the subscriptions, so each list holds just the one transition caused by the handover.
TEST(LocalLobbyTest, AHostChangeMovesIsHostToTheNewHostOnly) {
  LocalLobby lobby;
  auto first = Player("a", 0);
  auto second = Player("b", 1);
  lobby.AddPlayer(0, first);
  lobby.AddPlayer(1, second);
  lobby.HostID.SetValue(std::string("a"));
  ASSERT_TRUE(first->IsHost.Value());

  std::vector<bool> firstHeard, secondHeard;
  first->IsHost.onChanged.Subscribe([&](const bool& v) { firstHeard.push_back(v); });
  second->IsHost.onChanged.Subscribe([&](const bool& v) { secondHeard.push_back(v); });
  lobby.HostID.SetValue(std::string("b"));
  EXPECT_FALSE(first->IsHost.Value());
  EXPECT_TRUE(second->IsHost.Value());
  EXPECT_EQ(firstHeard, std::vector<bool>{false});
  EXPECT_EQ(secondHeard, std::vector<bool>{true});
}

// The inner scope destroys the lobby while the member lives on. The status change after it must
// not reach into the destroyed lobby through the handler that is still attached.
TEST(LocalLobbyTest, AMemberOutlivingItsLobbyCanStillChange) {
  auto member = Player("a", 0);
  {
    LocalLobby lobby;
    lobby.AddPlayer(0, member);
    lobby.ResetLobby();  // leaves the handler attached to the dropped member
  }
  member->UserStatus.SetValue(PlayerStatus::Ready);
  EXPECT_EQ(member->UserStatus.Value(), PlayerStatus::Ready);
}

TEST(LocalLobbyTest, ToStringListsTheFieldsInOrder) {
  LocalLobby lobby;
  lobby.LobbyName.SetValue(std::string("Room"));
  lobby.LobbyID.SetValue(std::string("L1"));
  lobby.LobbyCode.SetValue(std::string("ABCDEF"));
  lobby.Locked.SetValue(true);
  lobby.AvailableSlots.SetValue(3);
  lobby.MaxPlayerCount.SetValue(4);
  lobby.LocalLobbyState.SetValue(LobbyState::CountDown);
  // A fixed time keeps the expected text stable, as a new lobby is stamped with the current time.
  // HasPassword and Private are not set, which is why they read False.
  lobby.LastUpdated.SetValue(FileTime::kUnixEpoch);
  lobby.LocalLobbyColor.SetValue(LobbyColor::Orange);
  lobby.RelayCode.SetValue(std::string("R9"));
  EXPECT_EQ(lobby.ToString(),
            "Lobby : Room\nID: L1\nCode: ABCDEF\nLocked: True\nHasPassword: False\nPrivate: False\n"
            "AvailableSlots: 3\nMax Players: 4\nLocalLobbyState: CountDown\n"
            "Lobby LocalLobbyState Last Edit: 1970-01-01T00:00:00.000Z\nLocalLobbyColor: Orange\nRelayCode: R9\n");
}

// The list handler also writes down the query state at the moment it runs. "list 0 Empty" before
// "state Fetched" means that whoever reacts to Fetched already finds the cleared map, while a list
// handler still sees the old state.
TEST(LocalLobbyListTest, ClearNotifiesWithAnEmptyMapBeforeFetched) {
  LocalLobbyList list;
  list.SetCurrentLobbies({{"L1", std::make_shared<LocalLobby>()}});
  std::vector<std::string> events;
  list.onLobbyListChange.Subscribe([&](const LocalLobbyList::LobbyMap& lobbies) {
    events.push_back("list " + std::to_string(lobbies.size()) + " " + ToString(list.QueryState.Value()));
  });
  list.QueryState.onChanged.Subscribe([&](const LobbyQueryState& s) { events.push_back("state " + ToString(s)); });

  list.Clear();
  EXPECT_EQ(events, (std::vector<std::string>{"list 0 Empty", "state Fetched"}));
  EXPECT_TRUE(list.CurrentLobbies().empty());
}

// Replacing the map makes no comparison, unlike setting a CallbackValue: an empty map over an
// empty one still notifies, giving two calls.
TEST(LocalLobbyListTest, EveryReplacementNotifiesEvenWhenEqual) {
  LocalLobbyList list;
  int calls = 0;
  list.onLobbyListChange.Subscribe([&](const LocalLobbyList::LobbyMap&) { ++calls; });
  list.SetCurrentLobbies({});
  list.SetCurrentLobbies({});
  EXPECT_EQ(calls, 2);
}

// Reordering the enumerators or inserting one would shift these numbers without any compile error;
// comparing them as integers makes such a change fail here.
TEST(LobbyEnumerationTest, ValuesAreFixed) {
  EXPECT_EQ(static_cast<int>(LobbyState::Lobby), 1);
  EXPECT_EQ(static_cast<int>(LobbyState::CountDown), 2);
  EXPECT_EQ(static_cast<int>(LobbyState::InGame), 4);
  EXPECT_EQ(static_cast<int>(LobbyColor::Blue), 3);
  EXPECT_EQ(static_cast<int>(PlayerStatus::Connecting), 1);
  EXPECT_EQ(static_cast<int>(PlayerStatus::Ready), 4);
  EXPECT_EQ(static_cast<int>(PlayerStatus::InGame), 8);
  EXPECT_EQ(static_cast<int>(PlayerStatus::Menu), 16);
  EXPECT_EQ(static_cast<int>(EmoteType::Tongue), 4);
  EXPECT_EQ(static_cast<int>(LobbyQueryState::Fetched), 3);
}

}  // namespace
