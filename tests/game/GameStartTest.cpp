/*
 * Boots the game's start scene against a profile in a scratch folder and checks which skins a
 * launch leaves in the stored preferences. Both tests run the game in an inner scope and open the
 * same path again with a plain PrefsStore once that scope has closed, so the final checks read
 * what reached the file and not what the app held in memory. The first test begins with an empty
 * profile; the second writes one by hand before the launch.
 */
#include <gtest/gtest.h>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Resources.h"
#include "engine/assets/SceneLoader.h"
#include "engine/log/Log.h"
#include "engine/object/SceneManager.h"
#include "engine/store/PrefsStore.h"
#include "game/core/GameManager.h"
#include "game/frames/StackUI.h"
#include "game/match/Game.h"
#include "support/GameTestSupport.h"
#include "support/ScratchFolder.h"

namespace {

// The game scene as the program starts it: build list, scene 0, a few frames.
bool StartGameScene(engine::Application& app) {
  // The && stops at the first failure, so scene 0 is not attempted without a build list.
  return engine::LoadBuildList(engine::SceneManager::Of(app), engine::Resources::Of(app), engine::ComponentRegistry::Of(app)) && engine::SceneManager::Of(app).LoadSceneNow(0);
}

TEST(GameStart, AFreshProfileEndsWithTheStarterSkinsInUseAndOwned) {
  enginetest::ScratchFolder profile("airhockey-start");
  {
    gametest::GameApp g;
    ASSERT_TRUE(gametest::OpenProfile(*g.app, profile.path()));
    // Listening has to begin before the scene loads, because the launch itself raises these
    // events.
    gametest::EventLog events({EventKey::UNLOCK_JOYSTICK, EventKey::USE_JOYSTICK, EventKey::UNLOCK_BALL,
                               EventKey::USE_BALL, EventKey::MANAGER_INIT});
    engine::LogCapture capture;
    ASSERT_TRUE(StartGameScene(*g.app));
    g.Frames(5);
    // Quitting comes before the checks, so warnings and events from the shutdown count too.
    g.app->Shutdown();

    // Unlock before use, paddle before puck; the controller's init announced once.
    EXPECT_EQ(events.Keys(), (std::vector<EventKey>{EventKey::MANAGER_INIT, EventKey::UNLOCK_JOYSTICK,
                                                    EventKey::USE_JOYSTICK, EventKey::UNLOCK_BALL, EventKey::USE_BALL}));
    // Everything in the scene and the menu is known, and the menu is what the player sees.
    EXPECT_EQ(capture.Count(engine::LogLevel::Warning), 0);
    EXPECT_EQ(capture.Count(engine::LogLevel::Error), 0);
    EXPECT_EQ(g.app->TargetFrameRate(), 60);
    ASSERT_NE(Game::Instance(), nullptr);
    ASSERT_NE(StackUI::Instance(), nullptr);
    ASSERT_NE(StackUI::Instance()->Current(), nullptr);
    EXPECT_EQ(StackUI::Instance()->Current()->TypeName(), "MenuPopup");
  }
  // What another tool reads from the file after the game has quit.
  engine::PrefsStore reopened;
  ASSERT_TRUE(reopened.Open(profile.path()));
  EXPECT_EQ(reopened.GetString("USED_BALL"), "puck_classic");
  EXPECT_EQ(reopened.GetString("USED_JOYSTICK"), "paddle_neon");
  EXPECT_EQ(reopened.GetInt("UNLOCKED_BALLpuck_classic"), 1);
  EXPECT_EQ(reopened.GetInt("UNLOCKED_JOYSTICKpaddle_neon"), 1);
}

TEST(GameStart, ASecondLaunchKeepsTheSkinsItFinds) {
  enginetest::ScratchFolder profile("airhockey-start");
  {
    engine::PrefsStore seeded;
    ASSERT_TRUE(seeded.Open(profile.path()));
    seeded.SetString("USED_BALL", "puck_gold");
    seeded.SetInt("UNLOCKED_BALLpuck_gold", 1);
    // No unlock flag goes with this id, unlike the gold puck, whose pair of entries is complete
    // and must survive the launch untouched.
    seeded.SetString("USED_JOYSTICK", "paddle_removed_long_ago");
  }
  {
    gametest::GameApp g;
    ASSERT_TRUE(gametest::OpenProfile(*g.app, profile.path()));
    gametest::EventLog events({EventKey::UNLOCK_BALL, EventKey::USE_BALL, EventKey::UNLOCK_JOYSTICK});
    ASSERT_TRUE(StartGameScene(*g.app));
    g.Frames(2);
    // A valid stored choice is taken over silently: neither unlocked nor put in use a second time.
    EXPECT_EQ(events.Count(EventKey::UNLOCK_BALL), 0);
    EXPECT_EQ(events.Count(EventKey::USE_BALL), 0);
    EXPECT_EQ(events.Count(EventKey::UNLOCK_JOYSTICK), 1) << "an id that no longer exists is repaired";
  }
  engine::PrefsStore reopened;
  ASSERT_TRUE(reopened.Open(profile.path()));
  EXPECT_EQ(reopened.GetString("USED_BALL"), "puck_gold");
  EXPECT_EQ(reopened.GetString("USED_JOYSTICK"), "paddle_neon");
}

}  // namespace
