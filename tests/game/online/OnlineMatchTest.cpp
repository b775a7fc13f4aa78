// A whole online match in the real game scene: two players' games meet through the lobby and
// the relay of a real services server, play on the online table, finish with opposite results,
// go back to their lobby together and start again.
#include <gtest/gtest.h>

#include <SDL_keycode.h>

#include <string>
#include <vector>

#include "engine/object/Transform.h"
#include "engine/render/SpriteRenderer.h"
#include "game/online/BallNetwork.h"
#include "game/online/CenterCollisionNetwork.h"
#include "game/online/EndGamePopup.h"
#include "game/online/OnlineGameManager.h"
#include "game/online/PlayerControlNetwork.h"
#include "game/online/ScoreNetworkUI.h"
#include "tests/game/lobby/OnlinePlaySupport.h"

namespace {

using onlineplay::Player;
using onlineplay::Until;

class OnlineMatch : public onlineplay::OnlinePlay {
 protected:
  static OnlineGameManager* Manager(Player& p) {
    p.game.app->MakeCurrent();
    return OnlineGameManager::Instance();
  }
  static std::vector<BallNetwork*> Pucks(Player& p) { return p.All<BallNetwork>(); }
  static bool Shown(Player& p, const std::string& path) {
    p.game.app->MakeCurrent();
    engine::GameObject* o = gametest::Find(p.game, path);
    return o != nullptr && o->ActiveInHierarchy();
  }
  static float CameraTurn(Player& p) {
    p.game.app->MakeCurrent();
    return gametest::Find(p.game, "Main Camera")->transform().EulerAngles().z;
  }
  static EndGamePopup* EndPopup(Player& p) {
    p.game.app->MakeCurrent();
    return dynamic_cast<EndGamePopup*>(StackUI::Instance()->Current());
  }
  bool BothSeated() {
    return Manager(host)->PlayerCount() == 2 && Manager(guest)->PlayerCount() == 2 && Pucks(guest).size() == 1;
  }
  void MeetInALobby() {
    OpenLobbies();
    HostCreates("");
    const std::string code = host.Online()->LocalLobby().LobbyCode.Value().value_or("");
    ASSERT_TRUE(guest.TapAt("LobbiesPopup/Panel/JoinWithCode"));
    ASSERT_TRUE(guest.Type("JoinWithCodePopup/Panel/Code", code));
    ASSERT_TRUE(guest.TapAt("JoinWithCodePopup/Panel/Join"));
    ASSERT_TRUE(Until({&host, &guest}, [&] { return guest.Top() == "InLobbyPopup"; }, 12'000));
  }
};

TEST_F(OnlineMatch, TwoPlayersPlayToTheEndGoBackToTheirLobbyAndPlayAgain) {
  MeetInALobby();
  const bool offlineHudBefore = Shown(host, "Canvas/Hud");
  ReadyUpAndPlay();
  ASSERT_TRUE(Until({&host, &guest}, [&] { return BothSeated(); }, 8000));

  // Each builds its own table; the puck is the host's, shown on the guest.
  for (Player* p : {&host, &guest}) {
    OnlineGameManager* m = Manager(*p);
    EXPECT_TRUE(m->board) << "a board on each peer";
    EXPECT_TRUE(Shown(*p, "OnlineMatch/Table"));
    EXPECT_TRUE(Shown(*p, "Canvas/OnlineHud"));
    EXPECT_FALSE(Shown(*p, "Canvas/Hud")) << "the offline interface is put away";
    EXPECT_FALSE(Shown(*p, "Puck"));
    EXPECT_EQ(Pucks(*p).size(), 1u);
    EXPECT_EQ(gametest::TextOf(gametest::Find(p->game, "Canvas/OnlineHud/Name0")), "Ann");
    EXPECT_EQ(gametest::TextOf(gametest::Find(p->game, "Canvas/OnlineHud/Name1")), "Bob");
    EXPECT_EQ(m->playerControlNetworks[0]->OwnerClientId(), 0u) << "the host's paddle takes seat 0";
    EXPECT_NE(m->playerControlNetworks[0]->GetComponent<engine::SpriteRenderer>()->sprite,
              m->playerControlNetworks[1]->GetComponent<engine::SpriteRenderer>()->sprite)
        << "the two paddles look different";
  }
  EXPECT_NEAR(CameraTurn(host), 0.0f, 0.01f);
  EXPECT_NEAR(std::fabs(CameraTurn(guest)), 180.0f, 0.01f) << "the guest looks from the other end";
  EXPECT_TRUE(Manager(host)->mainBall);
  EXPECT_FALSE(Manager(guest)->mainBall) << "the guest makes no puck";

  // A goal into the guest's end: the host decides it, both count it.
  OnlineGameManager* m = Manager(host);
  BallNetwork* puck = Pucks(host)[0];
  puck->rigidbody->SetPosition(m->centerCollisions[1]->gameObject().transform().Position().XY());
  ASSERT_TRUE(Until({&host, &guest}, [&] {
    return gametest::TextOf(gametest::Find(guest.game, "Canvas/OnlineHud/Score1")) == "1";
  }));
  EXPECT_EQ(gametest::TextOf(gametest::Find(host.game, "Canvas/OnlineHud/Score1")), "1");
  EXPECT_EQ(gametest::TextOf(gametest::Find(host.game, "Canvas/OnlineHud/Score0")), "0");

  // A match lasts longer than the lobby client's five-second window for player updates, so what
  // the lobby flow published on the way in has all gone out before the match ends.
  onlineplay::Until({&host, &guest}, [&] { return host.game.app->time().unscaledTime > 8.0; }, 100'000);

  // The guest's last goal conceded ends it: opposite results and the same score on both.
  host.game.app->MakeCurrent();
  m->playerControlNetworks[1]->SetScore(0);
  ASSERT_TRUE(Until({&host, &guest}, [&] { return EndPopup(host) != nullptr && EndPopup(guest) != nullptr; }));
  EXPECT_TRUE(EndPopup(host)->win->ActiveSelf());
  EXPECT_TRUE(EndPopup(guest)->lose->ActiveSelf());
  EXPECT_EQ(EndPopup(host)->score->text, "7 - 0");
  EXPECT_EQ(EndPopup(guest)->score->text, "0 - 7");

  // The puck still rolls, but a decided match takes no more goals.
  host.game.app->MakeCurrent();
  puck->rigidbody->SetPosition(m->centerCollisions[0]->gameObject().transform().Position().XY());
  Until({&host, &guest}, [] { return false; }, 120);
  EXPECT_EQ(m->playerControlNetworks[0]->Score(), 7);
  EXPECT_EQ(gametest::TextOf(gametest::Find(guest.game, "Canvas/OnlineHud/Score0")), "0");

  // The back key leaves a result on screen, as offline; only the button leads back.
  guest.game.app->MakeCurrent();
  for (engine::AppEventType type : {engine::AppEventType::KeyDown, engine::AppEventType::KeyUp}) {
    engine::AppEvent key(type);
    key.key = SDLK_ESCAPE;
    guest.game.app->QueueEvent(key);
    guest.game.Frames(1);
  }
  EXPECT_NE(EndPopup(guest), nullptr);

  // Back to the lobby, whoever taps first.
  ASSERT_TRUE(guest.TapAt("EndGamePopup/Panel/Lobby"));
  ASSERT_TRUE(host.TapAt("EndGamePopup/Panel/Lobby"));
  ASSERT_TRUE(Until({&host, &guest}, [&] {
    return host.Top() == "InLobbyPopup" && guest.Top() == "InLobbyPopup" && !host.Net().IsListening() &&
           !guest.Net().IsListening();
  }));
  EXPECT_NEAR(CameraTurn(guest), 0.0f, 0.01f) << "turned back for the offline game";
  for (Player* p : {&host, &guest}) {
    EXPECT_FALSE(Shown(*p, "OnlineMatch/Table"));
    EXPECT_FALSE(Shown(*p, "Canvas/OnlineHud"));
    EXPECT_EQ(Shown(*p, "Canvas/Hud"), offlineHudBefore);
    EXPECT_TRUE(Pucks(*p).empty());
  }

  // A second ready-up starts a second match.
  for (Player* p : {&guest, &host}) {
    // The lobby screen comes back in with its own animation; a finger lands once it is there.
    ASSERT_TRUE(Until({&host, &guest}, [&] {
      engine::GameObject* ready = p->MyReadyButton();
      return ready != nullptr && gametest::Reachable(*p->game.app, *ready);
    })) << (p == &host ? "host" : "guest") << " shows " << p->Top() << " over " << p->Frames() << " frames";
    ASSERT_TRUE(p->TapObject(p->MyReadyButton()));
  }
  ASSERT_TRUE(Until({&host, &guest}, [&] { return BothSeated(); }, 30'000));
  for (Player* p : {&host, &guest}) {
    EXPECT_EQ(gametest::TextOf(gametest::Find(p->game, "Canvas/OnlineHud/Score1")), "0") << "a fresh score";
    EXPECT_EQ(EndPopup(*p), nullptr);
  }
}

// The guest gone mid-match: the host is brought back to the lobby with a notice.
TEST_F(OnlineMatch, APlayerWhoGoesMidMatchLeavesTheOtherInTheLobbyWithANotice) {
  MeetInALobby();
  ReadyUpAndPlay();
  ASSERT_TRUE(Until({&host, &guest}, [&] { return BothSeated(); }, 8000));
  guest.game.app->MakeCurrent();
  guest.Net().Shutdown();
  ASSERT_TRUE(Until({&host, &guest}, [&] { return !host.Net().IsListening() && host.Top() == "YesNoPopup"; }));
  EXPECT_EQ(host.Frames(), 2u) << "the notice over the lobby";
  EXPECT_FALSE(Shown(host, "OnlineMatch/Table"));
}

}  // namespace
