/*
 * Checks how the scene's controller passes game transitions on to its managers, and how it is
 * found, reloaded and kept single. Each test builds a small scene from JSON whose probe managers
 * write every transition they receive into a journal, which is then compared with the expected
 * order. Further tests cover the flushing of stored preferences and the rule that a singleton
 * component exists only once. The component type has to be registered and the logs set up before a
 * scene loads, because loading already runs Init.
 */
#include <gtest/gtest.h>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/SceneLoader.h"
#include "engine/log/Log.h"
#include "engine/object/SceneManager.h"
#include "engine/store/PrefsStore.h"
#include "game/core/GameManager.h"
#include "game/core/IPlayerPrefs.h"
#include "game/core/PlayerController.h"
#include "game/core/SingletonBind.h"
#include "game/match/Game.h"
#include "support/GameTestSupport.h"
#include "support/ScratchFolder.h"

namespace {

// The scene loader creates the probes, so a test has no chance to hand them its journal; they
// reach it through this pointer. It is null outside a fixture's test.
std::vector<std::string>* g_journal = nullptr;

// A manager that writes down which transitions reach it.
class ProbeManager : public Manager {
  ENGINE_COMPONENT(ProbeManager)

 public:
  void Init() override { Note("Init"); }
  void StartGame() override { Note("StartGame"); }
  void RePlay() override { Note("RePlay"); }
  void Next() override { Note("Next"); }
  void Win() override { Note("Win"); }
  void Lose() override { Note("Lose"); }

 private:
  void Note(const char* what) {
    // The object's name tells probes of one type apart, as in "First.Init" and "Last.Init".
    if (g_journal != nullptr) g_journal->push_back(gameObject().Name() + "." + what);
  }
};

class GameManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_journal = &journal;
    // Scenes name their components by type, so ProbeManager has to be registered before Load can
    // build one.
    engine::ComponentRegistry::Of(*g.app).Register<ProbeManager>();
  }
  void TearDown() override { g_journal = nullptr; }

  // A scene of its own, as the editor would author one.
  bool Load(const char* sceneJson) {
    nlohmann::json doc = nlohmann::json::parse(sceneJson);
    // The document is captured by value because the builder runs again on a reload, long after
    // Load has returned.
    engine::SceneManager::Of(*g.app).SetBuildList({{"Test", [this, doc](engine::Scene& s) {
                                     return engine::BuildSceneFromJson(engine::ComponentRegistry::Of(*g.app), doc, s, "test scene");
                                   }}});
    // The build list has this one entry, so its index is 0.
    return engine::SceneManager::Of(*g.app).LoadSceneNow(0);
  }

  // Declared before g and therefore destroyed after it: the journal outlives the application and
  // its scene.
  std::vector<std::string> journal;
  gametest::GameApp g;
};

// The gap sits in the middle of the list, so the tests see that managers on both sides of it are
// still reached.
constexpr const char* kGappyScene = R"({"name": "Test", "objects": [
  {"name": "Controller", "components": [{"type": "GameManager", "managers": ["First", null, "Last"]}]},
  {"name": "First", "components": [{"type": "ProbeManager"}]},
  {"name": "Last", "components": [{"type": "ProbeManager"}]}
]})";

TEST_F(GameManagerTest, AMissingManagerIsLoggedPerTransitionAndTheOthersStillHearIt) {
  // Both logs must exist before Load, since the Init transition happens during loading.
  gametest::EventLog events({EventKey::MANAGER_INIT, EventKey::MANAGER_STARTGAME});
  engine::LogCapture capture;
  ASSERT_TRUE(Load(kGappyScene));
  EXPECT_EQ(journal, (std::vector<std::string>{"First.Init", "Last.Init"}));
  EXPECT_EQ(capture.Count(engine::LogLevel::Error, "Manager not found"), 1);
  EXPECT_EQ(events.Count(EventKey::MANAGER_INIT), 1);

  GameManager* controller = GameManager::Instance();
  ASSERT_NE(controller, nullptr);
  journal.clear();
  controller->StartGame();
  controller->RePlay();
  controller->Next();
  controller->Win();
  controller->Lose();
  EXPECT_EQ(journal, (std::vector<std::string>{"First.StartGame", "Last.StartGame", "First.RePlay", "Last.RePlay",
                                               "First.Next", "Last.Next", "First.Win", "Last.Win", "First.Lose",
                                               "Last.Lose"}));
  // One error from Init during loading plus one for each of the five transitions since.
  EXPECT_EQ(capture.Count(engine::LogLevel::Error, "Manager not found"), 6);
  EXPECT_EQ(events.Count(EventKey::MANAGER_INIT), 1) << "Init ran once for the scene";
  EXPECT_EQ(GameManager::gameState, GameState::Lose);
}

struct StateWatcher {
  // Starts as Pause, which is neither the state before the start nor the one after it, so a
  // handler that never ran cannot pass for one that saw None.
  GameState seen = GameState::Pause;
  void OnStart() { seen = GameManager::gameState; }
};

TEST_F(GameManagerTest, StartListenersSeeTheStateFromBefore) {
  ASSERT_TRUE(Load(kGappyScene));
  StateWatcher watcher;
  EventDispatcher::Instance().AddListener(EventKey::MANAGER_STARTGAME, &watcher, &StateWatcher::OnStart);
  GameManager::gameState = GameState::None;  // as after a finished match
  GameManager::Instance()->StartGame();
  // StartGame notifies its listeners first and switches to Playing afterwards. A listener that
  // reads gameState during the event gets the old value.
  EXPECT_EQ(watcher.seen, GameState::None);
  EXPECT_EQ(GameManager::gameState, GameState::Playing);
  EXPECT_TRUE(GameManager::Instance()->IsState(GameState::Playing));
}

TEST_F(GameManagerTest, ASecondControllerIsNeitherStoredNorDestroyedAndTheRateIsStill60) {
  constexpr const char* twoControllers = R"({"name": "Test", "objects": [
    {"name": "A", "components": [{"type": "GameManager", "managers": ["P"]}]},
    {"name": "B", "components": [{"type": "GameManager", "managers": ["P"]}]},
    {"name": "P", "components": [{"type": "ProbeManager"}]}
  ]})";
  // Moves the rate away from 60 so that the check below can only pass if loading the scene set it.
  g.app->SetTargetFrameRate(30);
  ASSERT_TRUE(Load(twoControllers));
  g.Frames(1);
  EXPECT_EQ(g.app->TargetFrameRate(), 60);
  // Both controllers list P, yet it is initialised once: the second controller does not run its
  // own list.
  EXPECT_EQ(journal, std::vector<std::string>{"P.Init"});
  EXPECT_EQ(GameManager::Instance(), g.scene().Find("A")->GetComponent<GameManager>());
  EXPECT_NE(g.scene().Find("B"), nullptr);
}

TEST_F(GameManagerTest, ManagersAreFoundByTypeAndListsChangeAtRunTime) {
  constexpr const char* scene = R"({"name": "Test", "objects": [
    {"name": "Controller", "components": [{"type": "GameManager", "managers": ["Probe", "Game", "Player"]}]},
    {"name": "Probe", "components": [{"type": "ProbeManager"}]},
    {"name": "Game", "components": [{"type": "Game"}]},
    {"name": "Player", "components": [{"type": "PlayerController"}]}
  ]})";
  ASSERT_TRUE(Load(scene));
  GameManager* controller = GameManager::Instance();
  EXPECT_EQ(controller->GetManager<Game>(), g.scene().Find("Game")->GetComponent<Game>());
  EXPECT_EQ(Game::Instance(), controller->GetManager<Game>());
  // Any manager matches the base type, so the answer is the first one in the authored list.
  EXPECT_EQ(controller->GetManager<Manager>(), g.scene().Find("Probe")->GetComponent<Manager>());

  auto& extra = g.scene().CreateObject("Extra").AddComponent<ProbeManager>();
  // Cleared after the component is created, so what follows in the journal comes from AddThread,
  // which runs Init at once.
  journal.clear();
  controller->AddThread(extra);
  EXPECT_EQ(journal, std::vector<std::string>{"Extra.Init"});
  controller->RemoveThread(extra);
  controller->RemoveThread(extra);  // not there any more: nothing happens
  // Only the three authored managers remain; the second removal took none of them.
  EXPECT_EQ(controller->Managers().size(), 3u);
}

TEST_F(GameManagerTest, TheControllerIsFoundAgainAfterTheSceneReloads) {
  ASSERT_TRUE(Load(kGappyScene));
  GameManager* first = GameManager::Instance();
  GameManager::gameState = GameState::Playing;
  // Reload resets the state immediately but leaves the scene in place until the frame ends. From
  // then on first points to a destroyed controller and must not be used.
  first->Reload();
  EXPECT_EQ(GameManager::gameState, GameState::None);
  g.Frames(1);  // the reload happens at the end of the frame
  GameManager* second = GameManager::Instance();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second, g.scene().Find("Controller")->GetComponent<GameManager>());
}

TEST_F(GameManagerTest, ItListingItselfIsRefusedRatherThanRecursing) {
  // A controller can stand in its own list because it is a manager as well. Passing a transition
  // to itself would never end, so the entry is skipped with an error and P is still served.
  constexpr const char* selfish = R"({"name": "Test", "objects": [
    {"name": "Controller", "components": [{"type": "GameManager", "managers": ["Controller", "P"]}]},
    {"name": "P", "components": [{"type": "ProbeManager"}]}
  ]})";
  engine::LogCapture capture;
  ASSERT_TRUE(Load(selfish));
  EXPECT_EQ(journal, std::vector<std::string>{"P.Init"});
  EXPECT_EQ(capture.Count(engine::LogLevel::Error, "lists itself"), 1);
}

TEST_F(GameManagerTest, FocusChangesAndQuittingFlushTheStore) {
  enginetest::ScratchFolder profile("airhockey-flush");
  ASSERT_TRUE(g.app->OpenPrefs(profile.path()));
  ASSERT_TRUE(Load(kGappyScene));
  // Opens a second store on the same folder for each call, so it sees what has been written to
  // disk and not the value the game holds in memory. -1 means that no coin entry has been written.
  auto savedCoins = [&] {
    engine::PrefsStore reader;
    reader.Open(profile.path());
    return reader.GetInt("COIN", -1);
  };
  IPlayerPrefs::SetInt("COIN", 5);
  // Setting a value changes memory only; nothing is on disk until a flush.
  EXPECT_EQ(savedCoins(), -1);
  g.backend->Push({engine::AppEventType::FocusLost});
  // A pushed event is handled when the next frame runs, so the flush cannot be seen before this.
  g.Frames(1);
  EXPECT_EQ(savedCoins(), 5);

  IPlayerPrefs::SetInt("COIN", 6);
  g.backend->Push({engine::AppEventType::FocusGained});
  g.Frames(1);
  EXPECT_EQ(savedCoins(), 6);

  IPlayerPrefs::SetInt("COIN", 7);
  // Shutting down has to flush by itself, as no frame runs after the last change.
  g.app->Shutdown();
  EXPECT_EQ(savedCoins(), 7);
}

TEST_F(GameManagerTest, WithoutAControllerTheAccessorsSayWhatIsMissing) {
  // No scene is loaded in this test, so neither accessor has anything to find. The number of
  // messages is left open; at least one must name the missing controller.
  engine::LogCapture capture;
  EXPECT_EQ(GameManager::Instance(), nullptr);
  EXPECT_EQ(Game::Instance(), nullptr);
  EXPECT_GE(capture.Count(engine::LogLevel::Error, "no controller"), 1);
}

// The single-instance patterns, on components of their own.
class Jukebox : public SingletonBind<Jukebox> {
  ENGINE_COMPONENT(Jukebox)

 public:
  // Counts the awakenings that get through: the first instance reaches 1 and a duplicate stays at
  // 0.
  void OnAwake() override { ++awakened; }
  int awakened = 0;
};

TEST(SingletonPatterns, ADuplicateRemovesItselfAndBindFindsTheSceneInstance) {
  gametest::GameApp g;
  engine::LogCapture capture;
  // Asked for before any instance exists, the accessor returns null and logs an error instead of
  // creating one.
  EXPECT_EQ(Jukebox::Instance(), nullptr);
  EXPECT_EQ(capture.Count(engine::LogLevel::Error, "[Singleton] Class Jukebox must be added to scene before run!"), 1);

  auto& first = g.scene().CreateObject("first").AddComponent<Jukebox>();
  auto& dupObject = g.scene().CreateObject("second");
  auto& second = dupObject.AddComponent<Jukebox>();
  EXPECT_EQ(capture.Count(engine::LogLevel::Warning, "[MonoSingleton] Class Jukebox is initialized multiple times"), 1);
  EXPECT_EQ(first.awakened, 1);
  EXPECT_EQ(second.awakened, 0);
  // The reference turns false once its object is destroyed, whereas dupObject and second must not
  // be touched after the next frame.
  engine::Ref<engine::GameObject> dup = dupObject;
  g.Frames(1);
  EXPECT_FALSE(dup) << "the duplicate's object is gone";
  // Destroying the duplicate cleared the stored instance; the scene's one is found again.
  EXPECT_EQ(Jukebox::Instance(), &first);
}

}  // namespace
