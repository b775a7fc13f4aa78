/*
 * Loads scenes from a folder of test data: settings give the build list, an index into that list
 * picks a scene, and its JSON document is built into objects and components. Two test components
 * that refer to each other note what their references held when Awake ran, which is how the order
 * of linking and waking is checked. The fixture registers the component types first, because
 * documents name them by type. Log captures are opened just before the calls whose lines are
 * counted, so earlier steps can't disturb the counts.
 */
#include <gtest/gtest.h>
#include "support/ScratchFolder.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/EngineComponents.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Reflect.h"
#include "engine/assets/Resources.h"
#include "engine/assets/SceneLoader.h"
#include "engine/log/Log.h"
#include "engine/loop/Application.h"
#include "engine/loop/HeadlessBackend.h"
#include "engine/object/Scene.h"
#include "engine/object/SceneManager.h"

namespace engine {
namespace {
enum class Side { Top, Bottom };
}  // namespace

// A template can't be specialised from inside a nested unnamed namespace, so that namespace is
// closed here and reopened below.
template <>
struct EnumNames<Side> {
  // Ties the text used in documents to each value. The count is written by hand: with a larger
  // count and no new pair, the spare entry would be an empty name standing for Top.
  static constexpr std::array<std::pair<std::string_view, Side>, 2> entries{{{"Top", Side::Top}, {"Bottom", Side::Bottom}}};
};

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Built from this source file's path, so the source tree must be present when the tests run, and a
// relative path given to the compiler makes the result depend on the working directory.
fs::path DataRoot() { return fs::path(__FILE__).parent_path() / "data"; }

// Declared ahead because the two components hold references to each other.
class Director;

class Goal : public Component {
  ENGINE_COMPONENT(Goal)

 public:
  Side side = Side::Top;
  Ref<Director> director;
  // Stays null until Awake copies the reference, so a reference that was filled in too late still
  // shows up as null here.
  Director* directorAtAwake = nullptr;

  void Reflect(Reflector& r) override {
    r.Field("side", side);
    r.Field("director", director);
  }
  void Awake() override { directorAtAwake = director.Get(); }
};

class Director : public Component {
  ENGINE_COMPONENT(Director)

 public:
  Ref<Goal> top;
  Ref<Goal> bottom;
  // A reference to a Transform rather than to a test component; the document names an object and
  // the reference resolves to that object's own transform.
  Ref<Transform> board;
  Goal* topAtAwake = nullptr;
  Goal* bottomAtAwake = nullptr;

  void Reflect(Reflector& r) override {
    r.Field("top", top);
    r.Field("bottom", bottom);
    r.Field("board", board);
  }
  void Awake() override {
    topAtAwake = top.Get();
    bottomAtAwake = bottom.Get();
  }
};

using enginetest::ScratchFolder;

// Members are initialised in the order written and before the constructor body, so the registry
// exists when the types are added. Each test gets a new fixture, so build lists don't carry over.
class SceneLoaderTest : public ::testing::Test {
 protected:
  SceneLoaderTest() {
    RegisterEngineComponents(registry);
    registry.Register<Goal>();
    registry.Register<Director>();
  }

  Application app{std::make_unique<HeadlessBackend>()};
  ComponentRegistry registry;
  Resources resources{DataRoot()};
};

// The list is accepted although "Missing" has no scene document: entries are only looked up when
// they are loaded, as the failing load of index 1 below shows.
TEST_F(SceneLoaderTest, BuildListComesFromSettings) {
  EXPECT_EQ(ReadBuildList(resources), (std::vector<std::string>{"Arena", "Missing"}));
  ASSERT_TRUE(LoadBuildList(engine::SceneManager::Of(app), resources, registry));
  EXPECT_EQ(engine::SceneManager::Of(app).SceneCountInBuild(), 2);
}

TEST_F(SceneLoaderTest, ReferencesAreSetBeforeAwake) {
  ASSERT_TRUE(LoadBuildList(engine::SceneManager::Of(app), resources, registry));
  LogCapture capture;
  ASSERT_TRUE(engine::SceneManager::Of(app).LoadSceneNow(0));
  EXPECT_EQ(capture.Lines().size(), 0u);

  Scene& scene = engine::SceneManager::Of(app).Active();
  EXPECT_EQ(scene.Name(), "Arena");
  EXPECT_EQ(scene.BuildIndex(), 0);
  // The board, its two goals, its lights and the director: children count as well as roots.
  EXPECT_EQ(scene.ObjectCount(), 5u);
  GameObject* board = scene.Find("Board");
  GameObject* topObject = scene.Find("Board/Goal Top");
  GameObject* bottomObject = scene.Find("Board/Goal Bottom");
  GameObject* directorObject = scene.Find("Director");
  // Stops the test here on a failed lookup, since the pointers are dereferenced below.
  ASSERT_TRUE(board && topObject && bottomObject && directorObject);
  auto* top = topObject->GetComponent<Goal>();
  auto* bottom = bottomObject->GetComponent<Goal>();
  auto* director = directorObject->GetComponent<Director>();
  ASSERT_TRUE(top && bottom && director);

  EXPECT_EQ(top->side, Side::Top);
  EXPECT_EQ(bottom->side, Side::Bottom);
  EXPECT_EQ(topObject->transform().Position(), Vector3(0, 8, 0));
  EXPECT_EQ(director->top.Get(), top);
  EXPECT_EQ(director->bottom.Get(), bottom);
  EXPECT_EQ(director->board.Get(), &board->transform());
  // The lines above check the references as they are now; these check the copies taken during
  // Awake, which would be null if waking came before linking.
  EXPECT_EQ(director->topAtAwake, top);
  EXPECT_EQ(director->bottomAtAwake, bottom);
  // The goals come first in the document and still see the director built after them.
  EXPECT_EQ(top->directorAtAwake, director);
  EXPECT_EQ(bottom->directorAtAwake, director);

  GameObject* lights = scene.Find("Board/Lights");
  ASSERT_NE(lights, nullptr);
  // An inactive object is still built, counted and found by path.
  EXPECT_FALSE(lights->ActiveSelf());
  EXPECT_EQ(lights->Tag(), "Decor");
  EXPECT_EQ(lights->Layer(), 5);
}

// The load fails at two levels and each logs once: the lookup names the path, the scene manager
// names the scene and its index. The active scene stays empty.
TEST_F(SceneLoaderTest, MissingSceneFailsByName) {
  ASSERT_TRUE(LoadBuildList(engine::SceneManager::Of(app), resources, registry));
  LogCapture capture;
  EXPECT_FALSE(engine::SceneManager::Of(app).LoadSceneNow(1));
  EXPECT_EQ(capture.Count(LogLevel::Error, "'scenes/Missing' not found"), 1);
  EXPECT_EQ(capture.Count(LogLevel::Error, "Scene 'Missing' (build index 1) failed to load"), 1);
  EXPECT_EQ(engine::SceneManager::Of(app).Active().ObjectCount(), 0u);
}

// One bad entry, a number or an empty name, rejects the whole list, and an empty list is refused
// too.
TEST_F(SceneLoaderTest, BadSettingsLeaveTheBuildListAlone) {
  const char* cases[] = {
      R"({"scenes": "Game"})", R"({"scenes": ["Game", 3]})", R"({"scenes": ["Game", ""]})",
      R"(["Game"])",           R"({})",                      R"({"scenes": []})",
      nullptr,  // no settings file at all
  };
  for (const char* settings : cases) {
    SCOPED_TRACE(settings != nullptr ? settings : "no settings.json");
    ScratchFolder folder;
    if (settings != nullptr) folder.Write("settings.json", settings);
    Resources scratch(folder.path());
    // The application is shared by the whole loop, so the known one-entry list is put back for
    // each case. No scene is loaded here, so the null beside the name is not used.
    engine::SceneManager::Of(app).SetBuildList({{"Kept", nullptr}});
    LogCapture capture;

    EXPECT_TRUE(ReadBuildList(scratch).empty());
    EXPECT_FALSE(LoadBuildList(engine::SceneManager::Of(app), scratch, registry));

    EXPECT_EQ(engine::SceneManager::Of(app).SceneCountInBuild(), 1);
    // Reading and loading each report the problem, and since both totals are 2, each error
    // mentions the settings.
    EXPECT_EQ(capture.Count(LogLevel::Error), 2);  // once per call
    EXPECT_EQ(capture.Count(LogLevel::Error, "settings"), 2);
  }
}

// Separates what stops a build from what is only reported. A wrong overall shape gives false;
// unknown fields, a differing name and unresolved references are logged, yet the scene is still
// built.
TEST_F(SceneLoaderTest, DocumentProblemsAreReported) {
  struct Case {
    const char* document;
    bool built;
    LogLevel level;
    const char* message;
  };
  const Case cases[] = {
      {R"([])", false, LogLevel::Error, "a scene is an object"},
      {R"({"objects": {"name": "A"}})", false, LogLevel::Error, "\"objects\" should be a list"},
      {R"({"name": "Arena", "objects": [], "music": "x"})", true, LogLevel::Warning, "scene has no field 'music'"},
      {R"({"name": "Lobby", "objects": []})", true, LogLevel::Warning, "calls itself 'Lobby'"},
      // In a scene a path starts at a root; "." is only a template's root.
      {R"({"objects": [{"name": "A", "components": [{"type": "Goal", "director": "."}]}]})", true,
       LogLevel::Error, "arena.json: Goal.director: no object at '.'"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Goal", "director": "A"}]}]})", true,
       LogLevel::Error, "arena.json: Goal.director: 'A' has no Director"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    // A new scene for each case keeps objects from piling up. It is named "Arena", so a document
    // calling itself "Lobby" disagrees, while one without a name passes unremarked.
    Scene scene(app, "Arena", 0);
    LogCapture capture;
    EXPECT_EQ(BuildSceneFromJson(registry, json::parse(c.document), scene, "arena.json"), c.built);
    // One line in total and one matching line together prove that nothing else was logged.
    EXPECT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Count(c.level, c.message), 1);
  }
}

// The game's scene itself needs the game's components; its loading is checked with them.
TEST_F(SceneLoaderTest, TheGamesBuildListNamesItsFirstScene) {
  std::optional<fs::path> root = Resources::FindAssetsRoot();
  ASSERT_TRUE(root.has_value());
  Resources assets(*root);
  // Engine components are enough because filling the build list doesn't build the scene.
  ComponentRegistry engineOnly;
  RegisterEngineComponents(engineOnly);
  LogCapture capture;
  ASSERT_EQ(ReadBuildList(assets), (std::vector<std::string>{"Game"}));
  ASSERT_TRUE(LoadBuildList(engine::SceneManager::Of(app), assets, engineOnly));
  EXPECT_EQ(engine::SceneManager::Of(app).SceneCountInBuild(), 1);
  EXPECT_EQ(capture.Lines().size(), 0u);
}

}  // namespace
}  // namespace engine
