/*
 * Drives the lobby screens of a headless game by taps and typed text against a services server on
 * loopback, then checks what the screens show, what the client holds and what the server stored or
 * was sent. Services owns the server and its clock; OnlineGame owns one run of the game and moves
 * that clock through ServerClock, which keeps a reference to it, so a test declares Services first
 * and the game after it. Other players act through their own clients in the same world. Tests
 * start with OpenList, since the lobby controller comes into being with the list. Answers arrive
 * over HTTP, so a check on a server result waits in Until, while a check on the immediate effect
 * of a tap follows it directly.
 */
#include <gtest/gtest.h>

#include <SDL_keycode.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "../match/MatchTestSupport.h"
#include "LobbyTestSupport.h"
#include "engine/platform/Platform.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "game/core/IPlayerPrefs.h"
#include "game/frames/StackUI.h"
#include "game/lobby/CreateLobbyPopup.h"
#include "game/lobby/InLobbyPopup.h"
#include "game/lobby/JoinWithCodePopup.h"
#include "game/lobby/LobbiesPopup.h"
#include "game/lobby/LobbiesView.h"
#include "game/lobby/LobbyGameManager.h"
#include "game/lobby/LobbyItem.h"
#include "game/lobby/LobbyPasswordPopup.h"
#include "game/lobby/LocalPlayerItem.h"
#include "game/lobby/LocalPlayersView.h"
#include "services/client/HttpTransport.h"
#include "services/client/OnlineServices.h"
#include "services/server/Routes.h"
#include "support/ScratchFolder.h"
#include "support/UiTestSupport.h"

namespace {

using gametest::Tap;
using gametest::TextOf;
namespace api = services::api;

// The services on loopback with the other players signed in to it. The server's clock is the
// game's: a headless game runs far faster than the wall clock, and the client's pacing must meet
// the server's quotas on one time line.
struct Services {
  // Atomic because the server's worker threads read it while the game thread stores to it.
  // Declared before the world, whose clock callback reads it, so it is initialized before the
  // server can ask for the time and is destroyed after it.
  std::atomic<std::int64_t> nowMs{1'800'000'000'000};
  lobbytest::World world{[this](services::server::ServerOptions& o) { o.clockMs = [this] { return nowMs.load(); }; }};

  // Every ready status the server was sent by `playerId`.
  int ReadyPublishes(const std::string& playerId) {
    // The routing handler appends from the server's threads, so the list is read under the same
    // lock.
    std::lock_guard lock(mutex_);
    int n = 0;
    // Statuses are kept as the text the client sent, hence the comparison with a string and not
    // with the enum.
    for (const auto& [who, status] : statuses_) n += who == playerId && status == "4" ? 1 : 0;
    return n;
  }
  // Counted before the answer leaves, so every call the game has had answered is counted.
  void WatchPlayerUpdates() {
    // Install this before the game goes online: updates sent earlier are not recorded. The answer
    // is not looked at, so the count is of what was sent, whatever the server replied.
    world.server->routes().http().set_post_routing_handler([this](const httplib::Request& req, httplib::Response&) {
      if (req.method != "PATCH") return;
      // The player's id is what follows "/players/", which is nine characters long: with the
      // marker at index 12, the id starts at 21.
      std::size_t at = req.path.find("/players/");
      if (at == std::string::npos) return;
      // With exceptions turned off, a malformed body yields a discarded value, which is not an
      // object and so drops out at the next check instead of throwing inside the server.
      nlohmann::json body = nlohmann::json::parse(req.body, nullptr, false);
      if (!body.is_object() || !body.contains("data") || !body["data"].contains("UserStatus")) return;
      const nlohmann::json& status = body["data"]["UserStatus"];
      // Checked for being a string because get<std::string> throws on another type.
      if (!status.is_object() || !status.contains("value") || !status["value"].is_string()) return;
      std::lock_guard lock(mutex_);
      statuses_.emplace_back(req.path.substr(at + 9), status["value"].get<std::string>());
    });
  }

 private:
  std::mutex mutex_;
  std::vector<std::pair<std::string, std::string>> statuses_;
};

// Moves the server's clock with the game's, never back (a second run starts after the first).
class ServerClock : public engine::FrameSystem {
 public:
  // The base is read once, a second past wherever the clock stands. A second run's app time starts
  // again near zero, but its base already includes all that the first run added, so the server
  // sees time go on.
  explicit ServerClock(std::atomic<std::int64_t>& nowMs) : nowMs_(nowMs), base_(nowMs.load() + 1000) {}
  void OnFrameStart(engine::Application& app) override {
    // Unscaled time, so that a change of the game's time scale does not slow the server's clock.
    // At 2.5 s into the run the clock stands at base + 2500 ms.
    std::int64_t at = base_ + static_cast<std::int64_t>(app.time().unscaledTime * 1000.0);
    // The load and the store are two steps, which is enough while the game thread is the one
    // writer.
    if (at > nowMs_.load()) nowMs_.store(at);
  }

 private:
  std::atomic<std::int64_t>& nowMs_;
  std::int64_t base_;
};

// The game at its main menu, its online services pointed at `services` before anything goes online.
struct OnlineGame : gametest::GameApp {
  // The order matters: the profile is opened before the first scene can read saved values, and the
  // clock and address are set before that scene runs. Without a profile, none is opened here.
  // Scene 0 is the main menu, and the one frame lets it start before a test looks at it.
  explicit OnlineGame(Services& services, const std::filesystem::path* profile = nullptr) : services(services) {
    if (profile != nullptr) gametest::OpenProfile(*app, *profile);
    app->AddSystem(std::make_unique<ServerClock>(services.nowMs));
    services::client::OnlineServices::Of(*app).SetServicesAddress(services.world.server->BaseUrl());
    engine::LoadBuildList(engine::SceneManager::Of(*app), engine::Resources::Of(*app), engine::ComponentRegistry::Of(*app));
    engine::SceneManager::Of(*app).LoadSceneNow(0);
    Frames(1);
  }

  // Paths are given below the canvas. The result is null when nothing is found, so test code that
  // dereferences it directly first makes sure the screen is up.
  engine::GameObject* At(const std::string& path) { return gametest::Find(*this, "Canvas/" + path); }
  bool TapAt(const std::string& path, int frames = 2) { return Tap(*this, At(path), frames); }
  // Gives a printable name even for an empty stack, so that a failed comparison tells which screen
  // was on top.
  std::string TopName() {
    MonoFrame* top = StackUI::Instance()->Current();
    return top != nullptr ? std::string(top->TypeName()) : "<none>";
  }
  // Dereferences the instance, so it may be used once OpenList has checked that the controller
  // exists.
  LobbyGameManager& online() { return *LobbyGameManager::Instance(); }

  // Frames until `done` holds, handing the other players their answers too; about 50 s of game
  // time at most.
  template <class F>
  bool Until(F done, int frames = 3000) {
    // The condition is tested before each frame, so one that already holds costs no frame. The
    // sleep gives the server and the transport threads real time to answer, as headless frames
    // alone would run out long before a reply came.
    for (int i = 0; i < frames && !done(); ++i) {
      services.world.queue->Drain();
      Frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Asked once more, because the last frame may be the one that made it true.
    return done();
  }

  // Frames until none of the game's service calls is underway and no answer waits to be handed
  // over: all it has sent by then has reached the server.
  bool Settle() {
    // Both halves are needed: a finished call may still have its answer queued for the main
    // thread, and handling that answer may start another call. A null transport counts as no calls
    // underway.
    return Until([&] {
      services::client::HttpTransport* transport = services::client::OnlineServices::Of(*app).Authentication().Transport();
      return (transport == nullptr || transport->CallsUnderway() == 0) && app->MainQueue()->Pending() == 0;
    });
  }

  // Taps an input field and types into it, as the keyboard would.
  void Type(const std::string& path, const std::string& typed) {
    // The tap gives the field the focus that the text event needs. Text is added to what the field
    // already holds, so a test that wants other content removes the old with Backspace first.
    ASSERT_TRUE(TapAt(path)) << path;
    engine::AppEvent e(engine::AppEventType::TextInput);
    e.text = typed;
    app->QueueEvent(e);
    Frames(1);
  }
  // One character per press, with key down and key up in frames of their own so that each press is
  // a separate one. The field must have the focus already.
  void Backspace(int times) {
    for (int i = 0; i < times; ++i) {
      engine::AppEvent down(engine::AppEventType::KeyDown);
      down.key = SDLK_BACKSPACE;
      app->QueueEvent(down);
      Frames(1);
      engine::AppEvent up(engine::AppEventType::KeyUp);
      up.key = SDLK_BACKSPACE;
      app->QueueEvent(up);
      Frames(1);
    }
  }
  // A missing field reads "<missing>" and not an empty string, so a check for an empty field fails
  // if the path is wrong.
  std::string FieldText(const std::string& path) {
    engine::GameObject* o = At(path);
    auto* field = o != nullptr ? o->GetComponent<engine::InputField>() : nullptr;
    return field != nullptr ? field->GetText() : "<missing>";
  }

  // The lobby list from the main menu, signed in and with its first answer in.
  void OpenList() {
    // Each step rests on the one before: the tap brings the controller, the controller signs in,
    // and the list is fetched once signed in. SignInFinished is also waited for apart from
    // SignedIn, so that a failed sign-in is reported as such and not as a timeout.
    ASSERT_TRUE(TapAt("MenuPopup/Online"));
    ASSERT_EQ(TopName(), "LobbiesPopup");
    ASSERT_NE(LobbyGameManager::Instance(), nullptr) << "the list brings the controller";
    ASSERT_TRUE(Until([&] { return online().SignInFinished(); }));
    ASSERT_TRUE(online().SignedIn());
    ASSERT_TRUE(Until([&] { return online().LobbyList().QueryState.Value() == LobbyQueryState::Fetched; }))
        << "state " << static_cast<int>(online().LobbyList().QueryState.Value()) << " top " << TopName();
  }

  // Returns an empty list while the screen is absent, so it can be polled in Until. The pointers
  // are good until the view builds its rows again; fetch them anew after any change of the list.
  std::vector<LobbyItem*> LobbyRows() {
    std::vector<LobbyItem*> rows;
    engine::GameObject* content = At("LobbiesPopup/Panel/List/Content");
    if (content == nullptr) return rows;
    for (const auto& item : content->GetComponent<LobbiesView>()->Items()) {
      if (auto* row = dynamic_cast<LobbyItem*>(item.Get())) rows.push_back(row);
    }
    return rows;
  }
  // Works as LobbyRows does, and the same goes for its pointers: a member who joins or leaves may
  // have the rows rebuilt.
  std::vector<LocalPlayerItem*> MemberRows() {
    std::vector<LocalPlayerItem*> rows;
    engine::GameObject* content = At("InLobbyPopup/Panel/Players/Content");
    if (content == nullptr) return rows;
    for (const auto& item : content->GetComponent<LocalPlayersView>()->Items()) {
      if (auto* row = dynamic_cast<LocalPlayerItem*>(item.Get())) rows.push_back(row);
    }
    return rows;
  }

  Services& services;
};

// An unset reference reads as hidden.
bool Shown(const engine::Ref<engine::GameObject>& o) { return o && o->ActiveSelf(); }

// Goes from an empty list to two lobbies made by other players, then through the password form
// into the locked one. The list screen stays open during the refresh, so its pointer is kept
// throughout.
TEST(LobbyScreens, TheListShowsItsLobbiesInStripesAndALockedOneAsksForItsPasswordFirst) {
  Services services;
  OnlineGame game(services);
  game.OpenList();
  auto* list = game.At("LobbiesPopup")->GetComponent<LobbiesPopup>();
  EXPECT_TRUE(Shown(list->noLobbies)) << "no lobbies yet";
  EXPECT_FALSE(Shown(list->loading));
  EXPECT_TRUE(game.LobbyRows().empty());
  EXPECT_TRUE(game.At("MenuPopup")->ActiveSelf()) << "the list opens over the visible menu";

  lobbytest::Player ann(services.world, "Ann");
  lobbytest::Player bob(services.world, "Bob");
  // Both lobbies are made after the list's first answer, which is why the list has to be refreshed
  // below.
  auto open = ann.Await(ann.lobby->CreateLobbyAsync("Ann's table", 2, false, *ann.me, std::nullopt));
  auto locked = bob.Await(bob.lobby->CreateLobbyAsync("Bob's den", 2, false, *bob.me, std::string("letmein8")));
  ASSERT_TRUE(open && locked);

  ASSERT_TRUE(game.TapAt("LobbiesPopup/Panel/Refresh"));
  EXPECT_TRUE(Shown(list->loading)) << "busy while the list is asked for";
  EXPECT_FALSE(Shown(list->noLobbies));
  ASSERT_TRUE(game.Until([&] { return game.LobbyRows().size() == 2; }))
      << "state " << static_cast<int>(game.online().LobbyList().QueryState.Value()) << " lobbies "
      << game.online().LobbyList().CurrentLobbies().size() << " top " << game.TopName();
  game.Frames(1);
  EXPECT_FALSE(Shown(list->loading));
  EXPECT_FALSE(Shown(list->noLobbies));

  std::vector<LobbyItem*> rows = game.LobbyRows();
  EXPECT_TRUE(Shown(rows[0]->bg)) << "the first row is striped";
  EXPECT_FALSE(Shown(rows[1]->bg));
  LobbyItem* bobs = nullptr;
  // The order of the two lobbies is not assumed: Bob's row is found by its name, while the stripes
  // above go by position.
  for (LobbyItem* row : rows) {
    const bool isBobs = TextOf(&row->lobbyName->gameObject()) == "Bob's den";
    if (isBobs) bobs = row;
    EXPECT_EQ(TextOf(&row->playerCount->gameObject()), "1/2");
    EXPECT_EQ(row->icon->sprite, isBobs ? row->lockIcon : row->normalIcon);
    // Without this the icon check would also pass if both sprites were the same one.
    EXPECT_NE(row->lockIcon, row->normalIcon);
  }
  ASSERT_NE(bobs, nullptr);

  ASSERT_TRUE(Tap(game, &bobs->gameObject()));
  ASSERT_EQ(game.TopName(), "LobbyPasswordPopup") << "a locked lobby asks first";
  auto* form = game.At("LobbyPasswordPopup")->GetComponent<LobbyPasswordPopup>();
  ASSERT_TRUE(form->localLobby);
  EXPECT_EQ(form->localLobby->LobbyID.Value(), locked->id);
  EXPECT_EQ(TextOf(game.At("LobbyPasswordPopup/Panel/LobbyName")), "Bob's den");
  // Gives a join that should not have started time to show itself. An unset id and an empty one
  // both count as being in no lobby.
  game.Frames(30);
  EXPECT_EQ(game.online().LocalLobby().LobbyID.Value().value_or(""), "") << "no join without the password";

  game.Type("LobbyPasswordPopup/Panel/Password", "letmein8");
  ASSERT_TRUE(game.TapAt("LobbyPasswordPopup/Panel/Join"));
  EXPECT_NE(game.TopName(), "LobbyPasswordPopup") << "the form closes after its join";
  ASSERT_TRUE(game.Until([&] { return game.online().LocalLobby().LobbyID.Value() == locked->id; }));
  // Waited for separately, as the id may be set before the screen opens.
  ASSERT_TRUE(game.Until([&] { return game.TopName() == "InLobbyPopup"; }));
  EXPECT_EQ(TextOf(game.At("InLobbyPopup/Panel/LobbyName")), "Bob's den");
}

// The busy indicator and the empty-list notice follow the list's state as it changes; a query
// that yields nothing (refused while another is on its way, or failed) reads Error.
TEST(LobbyScreens, TheBusyIndicatorFollowsTheQueryAndAnErrorOnlyStopsIt) {
  Services services;
  OnlineGame game(services);
  game.OpenList();
  auto* list = game.At("LobbiesPopup")->GetComponent<LobbiesPopup>();
  // The live value the screen listens to. Setting it drives the screen without a query, and the
  // checks follow with no frame between, so the listeners must act within SetValue itself.
  CallbackValue<LobbyQueryState>& state = game.online().LobbyList().QueryState;
  struct Case {
    LobbyQueryState from, to;
    bool loading, noLobbies;  // after the change
  };
  // The starting state matters because Error and Empty do not set everything. Error stops the
  // indicator but leaves the notice: hidden when coming from Fetching, still shown when coming
  // from Fetched. Empty leaves both as Fetching set them. Nobody makes a lobby in this test, so
  // Fetched means an empty list and shows the notice.
  const Case cases[] = {
      {LobbyQueryState::Fetched, LobbyQueryState::Fetching, true, false},
      {LobbyQueryState::Fetching, LobbyQueryState::Error, false, false},
      {LobbyQueryState::Fetched, LobbyQueryState::Error, false, true},  // the empty list stays told
      {LobbyQueryState::Fetching, LobbyQueryState::Empty, true, false},
      {LobbyQueryState::Fetching, LobbyQueryState::Fetched, false, true},
  };
  for (const Case& c : cases) {
    // Names the case as two digits, from and then to, as long as the enum's values stay below ten.
    SCOPED_TRACE(static_cast<int>(c.from) * 10 + static_cast<int>(c.to));
    state.SetValue(c.from);
    state.SetValue(c.to);
    EXPECT_EQ(Shown(list->loading), c.loading);
    EXPECT_EQ(Shown(list->noLobbies), c.noLobbies);
  }
}

// Covers the way back from each form; nothing is filled in or sent to a lobby.
TEST(LobbyScreens, EveryFormClosesBackToTheListAndTheListBackToTheMenu) {
  Services services;
  OnlineGame game(services);
  game.OpenList();
  struct Case {
    const char* opener;
    const char* form;
  };
  for (const Case& c : {Case{"CreateLobby", "CreateLobbyPopup"}, Case{"JoinWithCode", "JoinWithCodePopup"}}) {
    SCOPED_TRACE(c.form);
    ASSERT_TRUE(game.TapAt(std::string("LobbiesPopup/Panel/") + c.opener));
    ASSERT_EQ(game.TopName(), c.form);
    ASSERT_TRUE(game.TapAt(std::string(c.form) + "/Panel/Close"));
    EXPECT_EQ(game.TopName(), "LobbiesPopup");
  }
  // In play this form opens from a locked lobby's row. There is none here, so it is put on the
  // stack directly, without a lobby of its own.
  auto* form = StackUI::Instance()->Show<LobbyPasswordPopup>({}, false, false);
  ASSERT_NE(form, nullptr);
  game.Frames(1);
  ASSERT_TRUE(game.TapAt("LobbyPasswordPopup/Panel/Close"));
  EXPECT_EQ(game.TopName(), "LobbiesPopup");
  EXPECT_EQ(game.online().LocalLobby().LobbyID.Value().value_or(""), "") << "closing joins nothing";
  ASSERT_TRUE(game.TapAt("LobbiesPopup/Panel/Close"));
  EXPECT_EQ(game.TopName(), "MenuPopup");
  EXPECT_TRUE(game.TapAt("MenuPopup/Online")) << "and the menu takes taps again";
}

// The cases build on one another in a single open form: what an earlier case typed is still there
// for the next, and the last steps complete it into a form that is accepted.
TEST(LobbyScreens, TheCreateFormShakesAtWhatWillNotDoAndMakesAPrivateLobbyForTwoWithItsPassword) {
  Services services;
  OnlineGame game(services);
  game.OpenList();
  ASSERT_TRUE(game.TapAt("LobbiesPopup/Panel/CreateLobby"));
  ASSERT_EQ(game.TopName(), "CreateLobbyPopup");
  EXPECT_TRUE(game.At("LobbiesPopup")->ActiveSelf()) << "the list stays beneath the form";
  auto* form = game.At("CreateLobbyPopup")->GetComponent<CreateLobbyPopup>();
  engine::Transform& name = form->lobbyName->transform();
  engine::Transform& password = form->password->transform();
  // Copies, not references: the transforms move while an input shakes.
  const engine::Vector3 nameRest = name.LocalPosition();
  const engine::Vector3 passwordRest = password.LocalPosition();

  // What shakes for each form the player taps create on; nothing is created by any of them.
  struct Case {
    const char* what;
    const char* name;      // typed into the name, added to what is there
    const char* password;  // typed into the password
    engine::Transform* shakes;
  };
  const Case cases[] = {
      {"no name", "", "", &name},
      {"a name and a password of 7", "Night owls", "1234567", &password},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (*c.name != '\0') game.Type("CreateLobbyPopup/Panel/LobbyName", c.name);
    if (*c.password != '\0') game.Type("CreateLobbyPopup/Panel/Password", c.password);
    // Three frames, so that the check lands while the shake is still moving the input.
    ASSERT_TRUE(game.TapAt("CreateLobbyPopup/Panel/Create", 3));
    ASSERT_EQ(game.TopName(), "CreateLobbyPopup") << "the form stays open";
    engine::Transform* still = c.shakes == &name ? &password : &name;
    EXPECT_NE(c.shakes->LocalPosition(), c.shakes == &name ? nameRest : passwordRest) << "it shakes";
    EXPECT_EQ(still->LocalPosition(), still == &name ? nameRest : passwordRest) << "the other input stays";
    // At about 60 frames a second, 30 frames are 0.5 s.
    game.Frames(30);  // past the 0.4 s shake
    EXPECT_EQ(name.LocalPosition(), nameRest) << "back at rest";
    EXPECT_EQ(password.LocalPosition(), passwordRest) << "back at rest";
  }
  game.Frames(30);
  // Asks the server's own store, so a lobby that was created but not yet known to the client would
  // be noticed too.
  EXPECT_EQ(services.world.server->lobbies().store().Count(), 0u);
  EXPECT_EQ(game.online().LocalLobby().LobbyID.Value().value_or(""), "");

  // The eighth character makes the password one the service takes.
  game.Type("CreateLobbyPopup/Panel/Password", "8");
  // The password now reads "12345678": the seven characters of the last case plus the one just
  // typed.
  ASSERT_TRUE(game.TapAt("CreateLobbyPopup/Panel/Private/Switch"));
  ASSERT_TRUE(form->isPrivate->IsOn());
  ASSERT_TRUE(game.TapAt("CreateLobbyPopup/Panel/Create"));
  EXPECT_NE(game.TopName(), "CreateLobbyPopup") << "the form closes after its create";
  ::LocalLobby& lobby = game.online().LocalLobby();
  ASSERT_TRUE(game.Until([&] { return game.TopName() == "InLobbyPopup"; }));
  // The reference was taken before the answer came, so these checks also rely on the controller
  // filling that same object in place.
  EXPECT_EQ(lobby.LobbyName.Value(), "Night owls");
  EXPECT_TRUE(lobby.HasPassword.Value());
  EXPECT_TRUE(lobby.Private.Value());
  EXPECT_EQ(lobby.MaxPlayerCount.Value(), 2);
  EXPECT_EQ(services.world.server->lobbies().store().Count(), 1u);
}

// Three tries in one form: no code shakes the code, a code with a password of three characters
// shakes the password, and a code with the password emptied again joins. Dee's lobby is made
// before the game starts, and its code is taken from her own answer.
TEST(LobbyScreens, JoiningByCodeWantsACodeAndWithNoPasswordJoinsWithNone) {
  Services services;
  lobbytest::Player dee(services.world, "Dee");
  auto made = dee.Await(dee.lobby->CreateLobbyAsync("Dee's", 2, true, *dee.me, std::nullopt));
  ASSERT_TRUE(made);
  OnlineGame game(services);
  game.OpenList();
  ASSERT_TRUE(game.TapAt("LobbiesPopup/Panel/JoinWithCode"));
  ASSERT_EQ(game.TopName(), "JoinWithCodePopup");
  auto* form = game.At("JoinWithCodePopup")->GetComponent<JoinWithCodePopup>();
  const engine::Vector3 codeRest = form->code->transform().LocalPosition();
  const engine::Vector3 passwordRest = form->password->transform().LocalPosition();

  ASSERT_TRUE(game.TapAt("JoinWithCodePopup/Panel/Join", 3));
  ASSERT_EQ(game.TopName(), "JoinWithCodePopup");
  EXPECT_NE(form->code->transform().LocalPosition(), codeRest) << "no code shakes the code";
  game.Type("JoinWithCodePopup/Panel/Code", made->lobbyCode);
  game.Type("JoinWithCodePopup/Panel/Password", "abc");
  ASSERT_TRUE(game.TapAt("JoinWithCodePopup/Panel/Join", 3));
  ASSERT_EQ(game.TopName(), "JoinWithCodePopup");
  EXPECT_NE(form->password->transform().LocalPosition(), passwordRest) << "a short password shakes";
  // Long enough for the shake to end and for a join sent by mistake to close the form.
  game.Frames(30);
  EXPECT_EQ(form->code->transform().LocalPosition(), codeRest);
  EXPECT_EQ(game.TopName(), "JoinWithCodePopup");

  // The last tap was on the join button, so the field needs the focus back before it takes the
  // three backspaces for "abc".
  ASSERT_TRUE(game.TapAt("JoinWithCodePopup/Panel/Password"));
  game.Backspace(3);
  ASSERT_EQ(game.FieldText("JoinWithCodePopup/Panel/Password"), "");
  ASSERT_TRUE(game.TapAt("JoinWithCodePopup/Panel/Join"));
  EXPECT_NE(game.TopName(), "JoinWithCodePopup");
  ASSERT_TRUE(game.Until([&] { return game.online().LocalLobby().LobbyID.Value() == made->id; }));
  EXPECT_FALSE(game.online().LocalLobby().HasPassword.Value());
  // Dee and the game's own player.
  EXPECT_EQ(game.online().LocalLobby().PlayerCount(), 2);
}

// Inside a lobby: the waiting notice and the code, the own row's ready buttons against the other
// member's status, one publish for two quick taps, and the way out.
TEST(LobbyScreens, InALobbyTheOwnRowReadiesOnceAndTheOtherShowsItsStatus) {
  Services services;
  // Set up before the game exists, so that no update of its is missed.
  services.WatchPlayerUpdates();
  OnlineGame game(services);
  game.OpenList();
  ASSERT_TRUE(game.TapAt("LobbiesPopup/Panel/CreateLobby"));
  game.Type("CreateLobbyPopup/Panel/LobbyName", "Ice rink");
  ASSERT_TRUE(game.TapAt("CreateLobbyPopup/Panel/Create"));
  // Waits for the row as well as the screen, since the test takes the first row by index right
  // after.
  ASSERT_TRUE(game.Until([&] { return game.TopName() == "InLobbyPopup" && game.MemberRows().size() == 1; }));
  ::LocalLobby& lobby = game.online().LocalLobby();
  const std::string code = lobby.LobbyCode.Value().value_or("");
  // An empty code would make the label and clipboard checks below meaningless.
  ASSERT_FALSE(code.empty());
  auto* screen = game.At("InLobbyPopup")->GetComponent<InLobbyPopup>();
  EXPECT_TRUE(Shown(screen->waiting)) << "alone in the lobby";
  EXPECT_EQ(TextOf(game.At("InLobbyPopup/Panel/CodeRow/Code")), "Code: " + code);
  ASSERT_TRUE(game.TapAt("InLobbyPopup/Panel/CodeRow/Copy"));
  // The clipboard gets the bare code, without the "Code: " the label puts before it.
  EXPECT_EQ(engine::Platform::Of(*game.app).GetClipboardText(), code);

  LocalPlayerItem* mine = game.MemberRows()[0];
  EXPECT_TRUE(Shown(mine->readyButton));
  EXPECT_FALSE(Shown(mine->notReadyButton));
  EXPECT_FALSE(Shown(mine->state));
  EXPECT_TRUE(Shown(mine->hostIcon));
  EXPECT_TRUE(Shown(mine->background));

  lobbytest::Player eve(services.world, "Eve");
  ASSERT_TRUE(eve.Await(eve.lobby->JoinLobbyAsync(std::string(), code, *eve.me)));
  ASSERT_TRUE(game.Until([&] { return lobby.PlayerCount() == 2 && game.MemberRows().size() == 2; }));
  game.Frames(1);
  EXPECT_FALSE(Shown(screen->waiting)) << "the opponent is here";
  std::vector<LocalPlayerItem*> rows = game.MemberRows();
  // The rows are told apart by player id, not by position, and both pointers are taken afresh
  // because the join may have rebuilt the list.
  LocalPlayerItem* theirs = rows[0]->localPlayer->ID.Value() == eve.Id() ? rows[0] : rows[1];
  mine = theirs == rows[0] ? rows[1] : rows[0];
  EXPECT_TRUE(Shown(theirs->state));
  EXPECT_FALSE(Shown(theirs->readyButton));
  EXPECT_FALSE(Shown(theirs->notReadyButton));
  EXPECT_FALSE(Shown(theirs->hostIcon));
  EXPECT_EQ(TextOf(&theirs->stateText->gameObject()), "Not Ready");
  EXPECT_EQ(TextOf(&theirs->playerName->gameObject()), "Eve");
  EXPECT_NE(Shown(theirs->background), Shown(mine->background)) << "stripes";

  const std::string me = game.online().LocalUser().ID.Value().value_or("");
  // Taken as a baseline, so that only publishes caused by the taps below are counted.
  const int before = services.ReadyPublishes(me);
  // Two fingers on the button in one frame: both taps land before any answer can.
  ASSERT_TRUE(gametest::Reachable(*game.app, *mine->readyButton.Get()));
  engine::Vector2 at = gametest::ScreenCentre(*mine->readyButton.Get());
  // Distinct finger ids make these two separate touches. Both go down in one frame and both come
  // up in the next, so the second tap is handled before a reply could have changed the button.
  for (int64_t finger : {7, 8}) game.app->QueueEvent(engine::AppEvent::Pointer(engine::AppEventType::PointerDown, finger, at.x, at.y));
  game.Frames(1);
  for (int64_t finger : {7, 8}) game.app->QueueEvent(engine::AppEvent::Pointer(engine::AppEventType::PointerUp, finger, at.x, at.y));
  game.Frames(1);
  // The local user changes with the tap itself; the lobby's entry for the same player is waited
  // for below.
  EXPECT_EQ(game.online().LocalUser().UserStatus.Value(), PlayerStatus::Ready) << "at once";
  EXPECT_TRUE(mine->isReady);
  // Shared ownership keeps the entry alive when the rows are rebuilt, so it can be checked again
  // after the opponent has left.
  std::shared_ptr<LocalPlayer> myEntry = mine->localPlayer;
  ASSERT_TRUE(game.Until([&] { return myEntry->UserStatus.Value() == PlayerStatus::Ready; }));
  // About a second of game time for a second publish to be sent if there were one; Settle then
  // waits until what was sent has been answered, and so counted. Reading the count earlier could
  // miss it.
  game.Frames(60);
  ASSERT_TRUE(game.Settle());
  EXPECT_EQ(services.ReadyPublishes(me) - before, 1) << "two taps, one ready";
  EXPECT_TRUE(Shown(mine->notReadyButton));
  EXPECT_FALSE(Shown(mine->readyButton));

  // The opponent leaves: the rows are built again, and the ready player's new row still takes
  // the not-ready tap.
  eve.Await(eve.lobby->LeaveLobbyAsync());
  // Both are waited for, as the member count and the rows need not change in the same frame.
  ASSERT_TRUE(game.Until([&] { return lobby.PlayerCount() == 1 && game.MemberRows().size() == 1; }));
  game.Frames(1);
  EXPECT_TRUE(Shown(screen->waiting)) << "alone again";
  // The old row pointer may belong to a row that is gone.
  mine = game.MemberRows()[0];
  ASSERT_TRUE(Shown(mine->notReadyButton));
  ASSERT_TRUE(Tap(game, mine->notReadyButton.Get()));
  EXPECT_EQ(game.online().LocalUser().UserStatus.Value(), PlayerStatus::Lobby);
  ASSERT_TRUE(game.Until([&] { return myEntry->UserStatus.Value() == PlayerStatus::Lobby; }));
  // The not-ready answer has come in, so the row offers the ready button again.
  EXPECT_TRUE(Shown(mine->readyButton));

  // Closing leaves: back at the list, out of the lobby.
  ASSERT_TRUE(game.TapAt("InLobbyPopup/Panel/Close")) << game.TopName();
  EXPECT_EQ(game.TopName(), "LobbiesPopup");
  // The local lobby object outlives the stay and is emptied, so the reference taken at the start
  // still serves.
  EXPECT_EQ(lobby.PlayerCount(), 0);
  EXPECT_EQ(game.online().LocalUser().UserStatus.Value(), PlayerStatus::Menu);
  ASSERT_TRUE(game.TapAt("LobbiesPopup/Panel/Close"));
  EXPECT_EQ(game.TopName(), "MenuPopup") << "and from the list back to the menu";
}

// Two runs share one profile folder and one set of services. The first saves a name; the second
// finds it, clears the field and leaves it.
TEST(LobbyScreens, TheNameFieldKeepsTheSavedNameBetweenRunsAndAnEmptyOneNeverOverwritesIt) {
  Services services;
  enginetest::ScratchFolder profile("airhockey-lobby-name");
  {
    // Each run has its own scope, so the first game is gone before the second one is made.
    OnlineGame game(services, &profile.path());
    game.OpenList();
    EXPECT_EQ(game.FieldText("LobbiesPopup/Panel/PlayerName"), "") << "nothing saved yet";
    game.Type("LobbiesPopup/Panel/PlayerName", "Puckmaster");
    // Tapping another control ends the editing of the field. That is when the name goes both to
    // the saved preferences and to the online player.
    ASSERT_TRUE(game.TapAt("LobbiesPopup/Panel/CreateLobby"));
    EXPECT_EQ(IPlayerPrefs::GetString(LobbyGameManager::PLAYER_NAME), "Puckmaster");
    EXPECT_EQ(game.online().LocalUser().DisplayName.Value(), "Puckmaster");
    // Ends the run explicitly, so that the second one starts from what this one left in the
    // profile.
    game.app->Shutdown();
  }
  {
    OnlineGame game(services, &profile.path());
    game.OpenList();
    EXPECT_EQ(game.FieldText("LobbiesPopup/Panel/PlayerName"), "Puckmaster") << "the name of the last run";
    ASSERT_TRUE(game.TapAt("LobbiesPopup/Panel/PlayerName"));
    // Ten presses, one for each letter of "Puckmaster"; the check below confirms that the field is
    // empty before focus moves on.
    game.Backspace(10);
    ASSERT_EQ(game.FieldText("LobbiesPopup/Panel/PlayerName"), "");
    // Leaves the field as the first run did, this time with nothing in it.
    ASSERT_TRUE(game.TapAt("LobbiesPopup/Panel/JoinWithCode"));
    EXPECT_EQ(game.TopName(), "JoinWithCodePopup");
    EXPECT_EQ(IPlayerPrefs::GetString(LobbyGameManager::PLAYER_NAME), "Puckmaster") << "an empty field saves nothing";
    EXPECT_NE(game.online().LocalUser().DisplayName.Value(), "") << "nor empties the online name";
  }
}

}  // namespace
