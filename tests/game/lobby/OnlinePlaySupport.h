/*
 * Lets a test play both sides of an online game in one process. Player wraps one application and
 * turns screen paths into taps, typed text and lookups, making that application current before it
 * looks at the scene or a singleton. Until steps the listed applications in turn until a condition
 * holds, which is what carries their work forward. OnlinePlay adds the server with a host and a
 * guest, and its steps build on one another: OpenLobbies, HostCreates, a join made by the test
 * itself, then ReadyUpAndPlay.
 */
#pragma once

// Two players' games, each in an application of its own, driven only through taps and typing on
// the real screens, against one real services server.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/loop/Backend.h"
#include "engine/object/SceneManager.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/frames/StackUI.h"
#include "game/frames/YesNoPopup.h"
#include "game/lobby/InLobbyPopup.h"
#include "game/lobby/LobbyGameManager.h"
#include "game/lobby/LobbyItem.h"
#include "game/lobby/LocalPlayerItem.h"
#include "net/NetworkManager.h"
#include "services/client/OnlineServices.h"
#include "support/ScratchFolder.h"
#include "support/UiTestSupport.h"
#include "tests/game/match/MatchTestSupport.h"
#include "tests/services/client/ClientTestSupport.h"

namespace onlineplay {

using State = LobbyGameManager::GameState;

// A player at their game: the main menu is up; everything else is a tap or typed text.
struct Player {
  explicit Player(const std::string& url) {
    // A profile of its own, as each phone has: its session token and saved name live there.
    gametest::OpenProfile(*game.app, profile.path());
    services::client::OnlineServices::Of(*game.app).SetServicesAddress(url);
  }
  engine::GameObject* At(const std::string& path) {
    game.app->MakeCurrent();
    // Paths start below the canvas: "MenuPopup/Online" is looked up as "Canvas/MenuPopup/Online".
    return gametest::Find(game, "Canvas/" + path);
  }
  bool TapAt(const std::string& path) {
    game.app->MakeCurrent();
    return gametest::Tap(game, At(path));
  }
  bool TapObject(engine::GameObject* object) {
    game.app->MakeCurrent();
    return gametest::Tap(game, object);
  }
  // Taps the field and types into it, as a keyboard would.
  bool Type(const std::string& path, const std::string& text) {
    // The tap has to come first, because the text event names no field of its own.
    if (!TapAt(path)) return false;
    engine::AppEvent typed(engine::AppEventType::TextInput);
    typed.text = text;
    game.app->QueueEvent(typed);
    // The event is only queued, so frames must run before the caller's next step can count on the
    // text.
    game.Frames(2);
    return true;
  }
  LobbyGameManager* Online() {
    game.app->MakeCurrent();
    return LobbyGameManager::Instance();
  }
  std::string Top() {
    game.app->MakeCurrent();
    MonoFrame* top = StackUI::Instance()->Current();
    // An empty stack gives a readable name, so a failed comparison prints it and nothing
    // dereferences null.
    return top != nullptr ? std::string(top->TypeName()) : std::string("<none>");
  }
  std::size_t Frames() {
    game.app->MakeCurrent();
    return StackUI::Instance()->GetFrames().size();
  }
  // Objects hidden in the hierarchy are left out, so the counts match what the player sees. The
  // pointers do not own the items, and their order is that of the scene search, which the name
  // check in ReadyUpAndPlay relies on.
  template <class T>
  std::vector<T*> All() {
    game.app->MakeCurrent();
    std::vector<T*> found;
    for (T* item : engine::SceneManager::Of(*game.app).Active().FindObjectsOfType<T>()) {
      if (item->gameObject().ActiveInHierarchy()) found.push_back(item);
    }
    return found;
  }
  // The own member row's ready button.
  engine::GameObject* MyReadyButton() {
    // The own row is recognised by its ready button being active. Null means no such row is up
    // yet, which ReadyUpAndPlay waits out.
    for (LocalPlayerItem* row : All<LocalPlayerItem>()) {
      if (row->readyButton && row->readyButton->ActiveInHierarchy()) return row->readyButton.Get();
    }
    return nullptr;
  }
  net::NetworkManager& Net() { return net::NetworkManager::Of(*game.app); }

  // Declared before the application so that it is made first and destroyed last: the profile
  // folder outlives the game that uses it.
  enginetest::ScratchFolder profile;
  gametest::MatchApp game;
};

// Only the listed players are stepped; one left out stands still. The sleep gives other threads
// time to work and sets a lower bound on the wait: 8000 rounds of 500 microseconds are at least
// four seconds.
template <class F>
inline bool Until(std::initializer_list<Player*> players, F done, int rounds = 8000) {
  for (int i = 0; i < rounds; ++i) {
    if (done()) return true;
    for (Player* p : players) p->game.app->Step();
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  // One more look, since the last round stepped the applications after its check.
  return done();
}

struct OnlinePlay : ::testing::Test {
  // Declared first because both players take its address while being built, and so that it is
  // destroyed after them.
  clienttest::LocalServices services{[](services::server::ServerOptions& options) { options.quotas = false; }};
  Player host{services.Url()};
  Player guest{services.Url()};

  // Both open the lobby list from the main menu and give their names.
  void OpenLobbies() {
    for (Player* p : {&host, &guest}) {
      ASSERT_TRUE(p->TapAt("MenuPopup/Online"));
      ASSERT_EQ(p->Top(), "LobbiesPopup");
    }
    ASSERT_TRUE(Until({&host, &guest}, [&] { return host.Online()->SignInFinished() && guest.Online()->SignInFinished(); }));
    for (Player* p : {&host, &guest}) {
      EXPECT_TRUE(std::filesystem::exists(p->profile.path() / "session-player.token")) << "each keeps its own player";
    }
    ASSERT_TRUE(host.Type("LobbiesPopup/Panel/PlayerName", "Ann"));
    ASSERT_TRUE(guest.Type("LobbiesPopup/Panel/PlayerName", "Bob"));
  }
  void HostCreates(const std::string& password) {
    ASSERT_TRUE(host.TapAt("LobbiesPopup/Panel/CreateLobby"));
    ASSERT_EQ(host.Top(), "CreateLobbyPopup");
    ASSERT_TRUE(host.Type("CreateLobbyPopup/Panel/LobbyName", "Friday table"));
    // Without a password the field is left untouched, and the lobby is created open.
    if (!password.empty()) {
      ASSERT_TRUE(host.Type("CreateLobbyPopup/Panel/Password", password));
    }
    ASSERT_TRUE(host.TapAt("CreateLobbyPopup/Panel/Create"));
    ASSERT_TRUE(Until({&host}, [&] { return host.Top() == "InLobbyPopup"; }));
  }
  // Both in the lobby with two rows each; both tap ready; both reach one networked game.
  void ReadyUpAndPlay() {
    // Each side must show both rows before names or buttons are read, as a join reaches the two
    // screens at different times.
    ASSERT_TRUE(Until({&host, &guest}, [&] {
      return host.All<LocalPlayerItem>().size() == 2 && guest.All<LocalPlayerItem>().size() == 2;
    }, 12'000));
    for (Player* p : {&host, &guest}) {
      std::vector<std::string> names;
      for (LocalPlayerItem* row : p->All<LocalPlayerItem>()) names.push_back(row->playerName ? row->playerName->text : "");
      EXPECT_EQ(names, (std::vector<std::string>{"Ann", "Bob"})) << "both rows show the names, host first";
    }
    for (Player* p : {&guest, &host}) {
      ASSERT_TRUE(Until({p}, [&] { return p->MyReadyButton() != nullptr; }));
      ASSERT_TRUE(p->TapObject(p->MyReadyButton()));
    }
    // The host's list counts the host itself, so two ids mean that the guest has arrived. On a
    // timeout the message gives how far each side's network start got.
    ASSERT_TRUE(Until({&host, &guest}, [&] {
      return host.Net().ConnectedClientsIds().size() == 2 && guest.Net().IsConnectedClient();
    }, 30'000)) << "host " << static_cast<int>(host.Online()->NetworkStart()) << ", guest "
                << static_cast<int>(guest.Online()->NetworkStart());
    // The guest holds these values in its own copy of the lobby, so they show that the host's
    // start reached it.
    EXPECT_EQ(guest.Online()->LocalLobby().LocalLobbyState.Value(), LobbyState::CountDown);
    EXPECT_FALSE(guest.Online()->LocalLobby().RelayCode.Value().value_or("").empty());
    EXPECT_TRUE(host.Net().Transport().UsesRelay() && guest.Net().Transport().UsesRelay());
    // No frame may be left on either stack once the game runs.
    EXPECT_EQ(host.Frames(), 0u);
    EXPECT_EQ(guest.Frames(), 0u);
  }
};

}  // namespace onlineplay
