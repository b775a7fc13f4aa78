// Two players' games, each in an application of its own, driven only through taps and typing on
// the real screens, against one real services server: from the main menu into one networked
// game through the relay, by the list with a password, by code and by quick join.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/lobby/OnlinePlaySupport.h"

namespace {

using onlineplay::OnlinePlay;
using onlineplay::Player;
using onlineplay::Until;

TEST_F(OnlinePlay, ALobbyWithAPasswordFoundInTheList) {
  OpenLobbies();
  HostCreates("hunter22");
  // The list shows the lobby with its lock; a tap asks for the password.
  ASSERT_TRUE(guest.TapAt("LobbiesPopup/Panel/Refresh"));
  ASSERT_TRUE(Until({&guest}, [&] { return guest.All<LobbyItem>().size() == 1; }, 12'000));
  LobbyItem* row = guest.All<LobbyItem>()[0];
  ASSERT_TRUE(row->icon);
  EXPECT_EQ(row->icon->sprite, row->lockIcon) << "the lock shows";
  ASSERT_TRUE(guest.TapObject(&row->gameObject()));
  ASSERT_EQ(guest.Top(), "LobbyPasswordPopup");
  ASSERT_TRUE(guest.Type("LobbyPasswordPopup/Panel/Password", "hunter22"));
  ASSERT_TRUE(guest.TapAt("LobbyPasswordPopup/Panel/Join"));
  ASSERT_TRUE(Until({&guest}, [&] { return guest.Top() == "InLobbyPopup"; }, 12'000));
  ReadyUpAndPlay();
}

TEST_F(OnlinePlay, ALobbyJoinedByItsCode) {
  OpenLobbies();
  HostCreates("");
  const std::string code = host.Online()->LocalLobby().LobbyCode.Value().value_or("");
  ASSERT_FALSE(code.empty());
  EXPECT_EQ(gametest::TextOf(host.At("InLobbyPopup/Panel/CodeRow/Code")), "Code: " + code);
  ASSERT_TRUE(guest.TapAt("LobbiesPopup/Panel/JoinWithCode"));
  ASSERT_EQ(guest.Top(), "JoinWithCodePopup");
  ASSERT_TRUE(guest.Type("JoinWithCodePopup/Panel/Code", code));
  ASSERT_TRUE(guest.TapAt("JoinWithCodePopup/Panel/Join"));
  ASSERT_TRUE(Until({&guest}, [&] { return guest.Top() == "InLobbyPopup"; }, 12'000));
  ReadyUpAndPlay();

  // The match over, both are back in the lobby; leaving it leads to the list, and on to the menu.
  for (Player* p : {&host, &guest}) {
    p->Online()->OnGameEnd();
    ASSERT_EQ(p->Top(), "InLobbyPopup");
  }
  ASSERT_TRUE(guest.TapAt("InLobbyPopup/Panel/Leave"));
  EXPECT_EQ(guest.Top(), "LobbiesPopup");
  ASSERT_TRUE(Until({&host}, [&] { return host.Online()->LocalLobby().PlayerCount() == 1; }));
  ASSERT_TRUE(guest.TapAt("LobbiesPopup/Panel/Close"));
  EXPECT_EQ(guest.Top(), "MenuPopup");
}

TEST_F(OnlinePlay, ALobbyFoundByQuickJoin) {
  OpenLobbies();
  HostCreates("");
  ASSERT_TRUE(guest.TapAt("LobbiesPopup/Panel/QuickJoin"));
  // A quick join waits out its ten-second window of the game's clock first.
  ASSERT_TRUE(Until({&host, &guest}, [&] { return guest.Top() == "InLobbyPopup"; }, 20'000));
  ReadyUpAndPlay();
}

}  // namespace
