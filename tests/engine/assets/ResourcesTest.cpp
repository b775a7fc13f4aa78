/*
 * Checks how resource names turn into JSON documents under a root folder: the order of places
 * searched, the cache, the messages for missing or malformed files, the depth limit, and the
 * refusal of names that lead outside the root. Some tests read the fixed data folder beside this
 * source, while those that need changing or extreme files write them into a ScratchFolder. Tests
 * that load documents create their own Resources, so no cache is shared between them.
 */
#include "engine/assets/Resources.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <nlohmann/json.hpp>

#include "engine/log/Log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

fs::path DataRoot() { return fs::path(__FILE__).parent_path() / "data"; }
// Climbs from tests/engine/assets to the folder that holds tests, where assets lies beside it.
fs::path SourceAssets() { return fs::path(__FILE__).parent_path() / ".." / ".." / ".." / "assets"; }

using enginetest::ScratchFolder;

TEST(ResourcesTest, NamesAreLookedUpInOrder) {
  struct Case {
    const char* name;
    const char* file;
  };
  const Case cases[] = {
      {"GameResource", "GameResource.json"},
      {"Puck", "templates/Puck.json"},
      {"MenuPopup/MenuPopup", "frames/MenuPopup/MenuPopup.json"},
      {"Arena", "scenes/Arena.json"},
      {"Shadowed", "Shadowed.json"},    // the root comes before templates
      {"Both", "templates/Both.json"},  // templates come before scenes
      {"scenes/Both", "scenes/Both.json"},
  };
  Resources resources(DataRoot());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<fs::path> found = resources.Locate(c.name);
    ASSERT_TRUE(found.has_value());
    // Compared as a generic path relative to the root, so the separators are forward slashes on
    // every platform.
    EXPECT_EQ(found->lexically_relative(DataRoot()).generic_string(), c.file);
  }
}

TEST(ResourcesTest, LoadsAndCachesDocuments) {
  ScratchFolder folder;
  folder.Write("templates/Puck.json", R"({"name": "Puck", "mass": 1})");
  Resources resources(folder.path());

  auto first = resources.LoadJson("Puck");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ((*first)["mass"], 1);

  // The file changes on disk while the old document is cached, so a mass of 1 below can come only
  // from the cache.
  folder.Write("templates/Puck.json", R"({"name": "Puck", "mass": 2})");
  auto second = resources.LoadJson("Puck");
  EXPECT_EQ(second, first);  // the same parsed document, not a re-read
  EXPECT_EQ((*second)["mass"], 1);

  resources.ClearCache();
  auto third = resources.LoadJson("Puck");
  ASSERT_NE(third, nullptr);
  EXPECT_EQ((*third)["mass"], 2);
  EXPECT_EQ((*first)["mass"], 1);  // earlier holders keep what they had
}

TEST(ResourcesTest, MissingNameSaysWhereItLooked) {
  ScratchFolder folder;
  Resources resources(folder.path());
  LogCapture capture;

  EXPECT_EQ(resources.LoadJson("Goalie"), nullptr);
  EXPECT_FALSE(resources.Exists("Goalie"));

  EXPECT_EQ(capture.Count(LogLevel::Error), 1);
  EXPECT_EQ(capture.Count(LogLevel::Error, "Resources: 'Goalie' not found (looked in "), 1);
  for (const char* place : {"Goalie.json", "templates", "frames", "scenes"}) {
    SCOPED_TRACE(place);
    EXPECT_EQ(capture.Count(LogLevel::Error, place), 1);
  }
  // A failure is not remembered: the file can appear later.
  folder.Write("Goalie.json", "{}");
  EXPECT_NE(resources.LoadJson("Goalie"), nullptr);
}

TEST(ResourcesTest, MalformedJsonNamesTheFileAndTheProblem) {
  Resources resources(DataRoot());
  LogCapture capture;
  EXPECT_EQ(resources.LoadJson("Broken"), nullptr);
  EXPECT_EQ(capture.Count(LogLevel::Error), 1);
  EXPECT_EQ(capture.Count(LogLevel::Error, "Broken.json' is not valid JSON"), 1);
  EXPECT_EQ(capture.Count(LogLevel::Error, "parse error"), 1);
}

TEST(ResourcesTest, ADocumentNestedTooDeepIsRefusedNamingTheFile) {
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // The second text hides the same nesting in a member of an ordinary object, so looking only at
  // the outermost value would not catch it.
  const std::string texts[] = {deep, R"({"name": "Deep", "position": )" + deep + "}"};
  for (const std::string& text : texts) {
    ScratchFolder folder;
    folder.Write("Deep.json", text);
    Resources resources(folder.path());
    LogCapture capture;
    EXPECT_EQ(resources.LoadJson("Deep"), nullptr);
    EXPECT_EQ(capture.Count(LogLevel::Error), 1);
    EXPECT_EQ(capture.Count(LogLevel::Error, "Deep.json' nests deeper than 64 levels"), 1);
  }
  // As deep as allowed still loads.
  ScratchFolder folder;
  // Exactly 64 nested arrays sit on the limit, so the check must refuse only what goes beyond it.
  folder.Write("Deep.json", std::string(64, '[') + std::string(64, ']'));
  Resources resources(folder.path());
  EXPECT_NE(resources.LoadJson("Deep"), nullptr);
}

TEST(ResourcesTest, NamesThatLeaveTheFolderAreRefused) {
  // Rooted one level down, so each name would reach a file that really exists.
  Resources resources(DataRoot() / "templates");
  ASSERT_TRUE(fs::exists(DataRoot() / "GameResource.json"));
  // The second name first goes down into frames and leaves the root only at its second "..", so
  // checking just the start of a name would miss it.
  for (const char* name : {"../GameResource", "frames/../../GameResource", "..", "/GameResource", ""}) {
    SCOPED_TRACE(name);
    LogCapture capture;
    EXPECT_EQ(resources.LoadJson(name), nullptr);
    EXPECT_FALSE(resources.Locate(name).has_value());
    // LoadJson and Locate each log one refusal, hence 2. Neither goes on to search, hence no "not
    // found".
    EXPECT_EQ(capture.Count(LogLevel::Error, "refusing"), 2);
    EXPECT_EQ(capture.Count(LogLevel::Error, "not found"), 0);
  }
}

TEST(ResourcesTest, FindsTheAssetsFolderNextToTheProgram) {
  std::optional<fs::path> root = Resources::FindAssetsRoot();
  ASSERT_TRUE(root.has_value());
  // equivalent compares the folders themselves and not their spelling, so the ".." parts in
  // SourceAssets do not matter.
  EXPECT_TRUE(fs::equivalent(*root, SourceAssets()));
  EXPECT_TRUE(fs::exists(*root / "settings.json"));
}

}  // namespace
}  // namespace engine
