// The online match controller on a host and a client in one process, and the end popup.
#include <gtest/gtest.h>

#include <ostream>

#include "OnlineTestSupport.h"
#include "game/frames/NotificationPopup.h"
#include "engine/log/Log.h"
#include "game/lobby/LobbyGameManager.h"
#include "services/client/OnlineServices.h"

namespace {

using onlinetest::Frames;
using onlinetest::Until;

// The fixture begins with the host alone in its match. Tests decide for themselves when the client
// arrives by calling Join.
class OnlineGameManagerTest : public ::testing::Test, protected onlinetest::Match {};

// Seats go by arrival, not by which peer is looking: seat 0 belongs to the host, id 0, on both
// devices. Each seat's position data and limits must also agree on both, so that a paddle is
// confined to the same area everywhere.
TEST_F(OnlineGameManagerTest, PaddlesTakeTheSeatsInTheOrderTheyArriveTheHostsFirstOnBothPeers) {
  EXPECT_EQ(OnlineGameManager::Instance(), host.manager);
  EXPECT_EQ(host.manager->PlayerCount(), 1);
  EXPECT_FALSE(host.manager->CanPlay());
  ASSERT_TRUE(Join());
  // Read after Join, since the client has its id once it is connected.
  const std::uint32_t guest = client.net.LocalClientId();
  for (onlinetest::OnlinePeer* peer : {&host, &client}) {
    ASSERT_EQ(peer->manager->PlayerCount(), 2);
    EXPECT_TRUE(peer->manager->CanPlay());
    EXPECT_EQ(peer->Seat(0)->OwnerClientId(), 0u);
    EXPECT_EQ(peer->Seat(1)->OwnerClientId(), guest);
    EXPECT_EQ(peer->Seat(0)->PositionData(), onlinetest::kSeat0);
    EXPECT_EQ(peer->Seat(1)->PositionData(), onlinetest::kSeat1);
    EXPECT_EQ(peer->Seat(1)->min, onlinetest::kSeat1.min);
    EXPECT_EQ(peer->Seat(1)->max, onlinetest::kSeat1.max);
  }
}

// Left alone mid-match, a player would wait for ever: the match ends with a notice instead.
TEST_F(OnlineGameManagerTest, APlayerWhoLeavesMidMatchEndsItForTheOtherWithANotice) {
  ASSERT_TRUE(Join());
  engine::LogCapture log;
  client.app->MakeCurrent();
  client.net.Shutdown();
  // Stepping the client alone shows what its own shutdown does, before the host has had a frame to
  // notice that it left.
  Frames({&client}, 3);
  EXPECT_EQ(client.stack->Current(), nullptr) << "the one who left is told nothing";
  ASSERT_TRUE(Until({&host, &client}, [&] { return !host.net.IsListening(); }));
  EXPECT_EQ(host.manager->PlayerCount(), 0);
  Frames({&host}, 2);
  // The cast gives null both for an empty stack and for a frame of another kind, so one check
  // covers both.
  auto* notice = dynamic_cast<NotificationPopup*>(host.stack->Current());
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(log.Count(engine::LogLevel::Info, OnlineGameManager::kOtherPlayerLeft), 1);
  EXPECT_EQ(host.Popup(), nullptr) << "no result for a match nobody won";
}

// The mirror of the test above: whoever shuts down gets no notice, and the one left behind does.
// This time the client's network game has to stop by itself once the host is gone.
TEST_F(OnlineGameManagerTest, AHostThatGoesMidMatchEndsItForTheClientWithANotice) {
  ASSERT_TRUE(Join());
  host.app->MakeCurrent();
  host.net.Shutdown();
  ASSERT_TRUE(Until({&host, &client}, [&] { return !client.net.IsListening(); }));
  Frames({&client}, 3);
  EXPECT_NE(dynamic_cast<NotificationPopup*>(client.stack->Current()), nullptr);
  EXPECT_EQ(host.stack->Current(), nullptr);
}

// ---- the end of the match

struct EndCase {
  const char* name;
  std::int32_t hostScore;
  std::int32_t guestScore;
  // The host's result alone is stored; the client's must be the opposite.
  bool hostWins;
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class OnlineGameManagerEnd : public ::testing::TestWithParam<EndCase>, protected onlinetest::Match {};

TEST_P(OnlineGameManagerEnd, BothPeersShowTheEndPopupWithOppositeResults) {
  const EndCase& c = GetParam();
  ASSERT_TRUE(Join());
  // With the starting scores no popup may appear, so the one awaited below must come from the new
  // scores.
  Frames({&host, &client}, 3);
  EXPECT_EQ(host.Popup(), nullptr);
  EXPECT_EQ(client.Popup(), nullptr);
  // Both scores change between two frames, so both peers see them together.
  host.app->MakeCurrent();
  host.Seat(0)->SetScore(c.hostScore);
  host.Seat(1)->SetScore(c.guestScore);
  ASSERT_TRUE(Until({&host, &client}, [&] { return host.Popup() != nullptr && client.Popup() != nullptr; }));
  for (onlinetest::OnlinePeer* peer : {&host, &client}) {
    const bool wins = peer == &host ? c.hostWins : !c.hostWins;
    EndGamePopup* popup = peer->Popup();
    // Both panels must be wired up before their active state is read. Checking the two separately
    // catches a popup that shows both or neither.
    ASSERT_TRUE(popup->win && popup->lose);
    EXPECT_EQ(popup->win->ActiveSelf(), wins) << (peer == &host ? "host" : "client");
    EXPECT_EQ(popup->lose->ActiveSelf(), !wins) << (peer == &host ? "host" : "client");
  }
  // Shown once: the routine has ended.
  Frames({&host, &client}, 5);
  // If the end were handled again on later frames, a second popup would raise the count to 2.
  EXPECT_EQ(host.stack->GetFrames().size(), 1u);
  EXPECT_EQ(client.stack->GetFrames().size(), 1u);
}

// A seat loses at zero or below. With 0 and 0 both seats qualify, and the loss goes to seat 0, the
// host. With 1 and -1 a test for exactly zero would miss the guest's loss and the match would go
// on.
INSTANTIATE_TEST_SUITE_P(Scores, OnlineGameManagerEnd,
                         ::testing::Values(EndCase{"TheGuestIsOutOfGoals", 3, 0, true},
                                           EndCase{"TheHostIsOutOfGoals", 0, 2, false},
                                           EndCase{"BothAreOutAndTheFirstSeatedLoses", 0, 0, false},
                                           EndCase{"BelowZeroCountsAsOut", 1, -1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A score of zero alone does not end the match; both seats must be taken as well. The condition is
// looked at again later, not just when the score changes, so the zero set before Join still counts
// after it.
TEST_F(OnlineGameManagerTest, TheMatchDoesNotEndWhileAPlayerIsMissing) {
  host.app->MakeCurrent();
  host.Seat(0)->SetScore(0);
  Frames({&host}, 20);
  EXPECT_EQ(host.Popup(), nullptr);
  // The rival arrives with goals to spare; the host's nought still ends it.
  ASSERT_TRUE(Join());
  ASSERT_TRUE(Until({&host, &client}, [&] { return host.Popup() != nullptr && client.Popup() != nullptr; }));
  EXPECT_FALSE(host.Popup()->win->ActiveSelf());
  EXPECT_TRUE(client.Popup()->win->ActiveSelf());
}

// The guest's score is set to zero, so the client sees the popup of a lost match, and its button
// is then pressed by calling OnClick directly. Closing the popup must not touch the connection or
// the seats.
TEST_F(OnlineGameManagerTest, TheEndPopupsButtonClosesItAndLeavesTheMatchRunningWithoutALobby) {
  ASSERT_TRUE(Join());
  host.app->MakeCurrent();
  host.Seat(1)->SetScore(0);
  ASSERT_TRUE(Until({&host, &client}, [&] { return client.Popup() != nullptr; }));
  client.app->MakeCurrent();
  client.Popup()->OnClick();
  Frames({&host, &client}, 2);
  EXPECT_EQ(client.Popup(), nullptr);
  EXPECT_TRUE(client.stack->GetFrames().empty() || client.stack->Current() == nullptr);
  // With no lobby there is nothing to go back to: the network game is left as it is.
  EXPECT_TRUE(client.net.IsListening());
  EXPECT_EQ(client.manager->PlayerCount(), 2);
}

// Each peer's lobby lists the host first; member i names the paddle on seat i.
TEST_F(OnlineGameManagerTest, EachSeatTakesTheNameOfTheLobbyMemberAtItsIndex) {
  // The fixture has already started hosting. That game is taken down so that the lobby lists are
  // filled before any paddle arrives, and the host is then started again.
  host.net.Shutdown(true);
  for (onlinetest::OnlinePeer* peer : {&host, &client}) {
    // No services to reach: the lobby here is only the list of members.
    services::client::OnlineServices::Of(*peer->app).SetServicesAddress("http://127.0.0.1:1");
    // Ensure takes no app, so the peer whose lobby is to be filled has to be the current one.
    peer->app->MakeCurrent();
    ::LocalLobby& lobby = LobbyGameManager::Ensure().LocalLobby();
    // Both peers get the same list in the same order, because the index decides the seat: member 0
    // goes with seat 0, member 1 with seat 1.
    lobby.AddPlayer(0, std::make_shared<LocalPlayer>("h", 0, true, std::string("Rink Queen")));
    lobby.AddPlayer(1, std::make_shared<LocalPlayer>("g", 1, false, std::string("Slap Shot")));
  }
  host.app->MakeCurrent();
  ASSERT_TRUE(host.net.StartHost());
  // The restarted host may listen on another port than before, so the client is given the new one.
  client.net.Transport().SetConnectionData("127.0.0.1", host.net.Transport().ListenPort());
  ASSERT_TRUE(Join());
  for (onlinetest::OnlinePeer* peer : {&host, &client}) {
    EXPECT_EQ(peer->Seat(0)->Name(), "Rink Queen");
    EXPECT_EQ(peer->Seat(1)->Name(), "Slap Shot");
  }
  // A renamed member renames the paddle.
  host.app->MakeCurrent();
  // Instance also works on the current app, hence the switch to the host first. No frame runs
  // between this and the check, so the new name must reach the paddle directly as the value
  // changes.
  LobbyGameManager::Instance()->LocalLobby().GetLocalPlayer(1)->DisplayName.SetValue(std::string("Top Shelf"));
  EXPECT_EQ(host.Seat(1)->Name(), "Top Shelf");
}

// ---- a third player

TEST_F(OnlineGameManagerTest, AThirdPaddleHasNoSeatAndTheHostSendsItAway) {
  ASSERT_TRUE(Join());
  onlinetest::OnlinePeer third;
  third.net.Transport().SetConnectionData("127.0.0.1", host.net.Transport().ListenPort());
  engine::LogCapture log;
  third.app->MakeCurrent();
  ASSERT_TRUE(third.net.StartClient());
  ASSERT_TRUE(Until({&host, &client, &third}, [&] { return third.net.IsConnectedClient(); }));
  // The id is noted while the third peer is connected, and is then used to ask each peer whether
  // that player's object is gone.
  const std::uint32_t late = third.net.LocalClientId();
  // Gone from every peer once the host has sent it away, without a message refused anywhere.
  ASSERT_TRUE(Until({&host, &client, &third}, [&] {
    return host.net.PlayerObjectOf(late) == nullptr && client.net.PlayerObjectOf(late) == nullptr &&
           third.net.PlayerObjectOf(late) == nullptr && third.manager->PlayerCount() == 2;
  }));
  // Extra frames leave time for late messages about the removed paddle, which would raise the
  // malformed counts below.
  Frames({&host, &client, &third}, 10);
  // Exactly one warning is expected for the whole run, not one for each frame or each peer.
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "A third paddle has no seat; it is sent away"), 1);
  EXPECT_EQ(client.net.MalformedMessages(), 0u);
  EXPECT_EQ(third.net.MalformedMessages(), 0u);
  for (onlinetest::OnlinePeer* peer : {&host, &client, &third}) {
    ASSERT_EQ(peer->manager->PlayerCount(), 2);
    EXPECT_EQ(peer->Seat(0)->OwnerClientId(), 0u);
    EXPECT_EQ(peer->Seat(1)->OwnerClientId(), client.net.LocalClientId());
  }
  // The third peer keeps copies of the two seated paddles; its own is the one that has gone.
  EXPECT_EQ(third.Paddles().size(), 2u);
}

}  // namespace
