/*
 * Starts matches on damaged asset catalogues and expects one error that names the missing thing,
 * then a return to the menu. SetUp copies the assets to a scratch folder, damages
 * GameResource.json there and points the app at the copy before any scene is loaded. The test body
 * tries three modes in the same running app, so the later ones also show that a failed start
 * leaves nothing in the way of the next.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Resources.h"
#include "engine/assets/SceneLoader.h"
#include "engine/log/Log.h"
#include "engine/object/SceneManager.h"
#include "game/core/GameManager.h"
#include "game/core/Settings.h"
#include "game/frames/StackUI.h"
#include "game/match/Game.h"
#include "support/GameTestSupport.h"
#include "support/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// A copy of the game's assets whose catalogue the case breaks.
struct BrokenCase {
  // It becomes part of the test's name, so it must be a valid GoogleTest name without spaces and
  // differ from the other cases.
  const char* name;
  std::function<void(json&)> breakIt;  // edits the catalogue; null deletes the file
  const char* missing;                 // what the one error names
};

// GoogleTest finds this overload by its name and prints the case readably instead of as raw bytes.
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class BrokenCatalogue : public ::testing::TestWithParam<BrokenCase> {
 protected:
  void SetUp() override {
    auto real = engine::Resources::FindAssetsRoot();
    ASSERT_TRUE(real.has_value());
    // The damage is done to a copy, so the real assets stay as they are for other tests.
    fs::copy(*real, folder.path() / "assets", fs::copy_options::recursive);
    fs::path catalogue = folder.path() / "assets" / "GameResource.json";
    if (GetParam().breakIt) {
      // The temporary stream closes at the end of this statement, before the same file is opened
      // again and truncated for writing.
      json doc = json::parse(std::ifstream(catalogue));
      GetParam().breakIt(doc);
      std::ofstream(catalogue, std::ios::trunc) << doc.dump(2);
    } else {
      fs::remove(catalogue);
    }
    // The root has to change before the build list is loaded, or the scenes would come from the
    // real assets.
    engine::Resources::Of(*g.app).SetRoot(folder.path() / "assets");
    engine::LoadBuildList(engine::SceneManager::Of(*g.app), engine::Resources::Of(*g.app),
                          engine::ComponentRegistry::Of(*g.app));
    engine::SceneManager::Of(*g.app).LoadSceneNow(0);
    g.Frames(2);
  }

  // Declared before the app so that it is destroyed after it: the assets outlive the app that uses
  // them.
  enginetest::ScratchFolder folder;
  gametest::GameApp g;
};

TEST_P(BrokenCatalogue, AMatchThatCannotBeBuiltSaysWhatIsMissingOnceAndGoesBackToTheMenu) {
  for (Settings::GameMode mode : {Settings::GameMode::OnePlayer, Settings::GameMode::TwoPlayer,
                                  Settings::GameMode::Challenge}) {
    SCOPED_TRACE(static_cast<int>(mode));
    // Puts away the menu left by the scene load or by the previous mode, so a MenuPopup found
    // below must have been opened by the failed start.
    StackUI::Instance()->DismissAllFrames();
    Settings::SetGameMode(mode);
    // A new capture for each mode keeps the error count from adding up over the loop.
    engine::LogCapture capture;
    GameManager::Instance()->StartGame();
    g.Frames(120);
    EXPECT_EQ(capture.Count(engine::LogLevel::Error), 1);
    // One error in total and one that contains the missing name: together they show it is the same
    // message.
    EXPECT_EQ(capture.Count(engine::LogLevel::Error, GetParam().missing), 1);
    EXPECT_EQ(GameManager::gameState, GameState::None);
    ASSERT_NE(StackUI::Instance(), nullptr);
    ASSERT_NE(StackUI::Instance()->Current(), nullptr);
    EXPECT_EQ(StackUI::Instance()->Current()->TypeName(), "MenuPopup");
    EXPECT_EQ(Game::Instance()->SubGame(), nullptr) << "no match left running";
    EXPECT_FALSE(Game::Instance()->p2);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Match, BrokenCatalogue,
    ::testing::Values(BrokenCase{"NoCatalogue", nullptr, "GameResource"},
                      BrokenCase{"NoBoards", [](json& c) { c.erase("boards"); }, "board"},
                      BrokenCase{"NoBots", [](json& c) { c["bots"] = json::array(); }, "bot"},
                      BrokenCase{"BoardTemplateMissing",
                                 [](json& c) {
                                   // Every entry is replaced while their number stays the same, so
                                   // whichever board is picked, its template is missing.
                                   for (auto& b : c["boards"]) b = "boards/Gone";
                                 },
                                 "boards/Gone"},
                      BrokenCase{"BotTemplateMissing",
                                 [](json& c) {
                                   // The modes pick different bots, so each entry has to point at
                                   // a missing template.
                                   for (auto& b : c["bots"]) b = "bots/Gone";
                                 },
                                 "bots/Gone"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
