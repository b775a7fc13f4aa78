/*
 * Plays whole sessions of the game in-process and checks what the player would see and keep:
 * popups, HUD texts, scores, coins and sprites. A new app and scratch profile are built for each
 * test, the first scene is loaded and an AutoPilot system is added, so a test only taps menu
 * objects by path and then steps frames until a result popup is on top. The tests read state
 * through the game's singletons and the profile settings, which makes the order of steps matter: a
 * score has to be read before the tap that resets it, and a screen before the tap that closes it.
 */
#include <gtest/gtest.h>

#include <SDL_keycode.h>

#include <algorithm>
#include <functional>
#include <string>

#include "app/airhockey/AutoPilot.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Resources.h"
#include "engine/assets/SceneLoader.h"
#include "engine/object/SceneManager.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Image.h"
#include "game/core/GameManager.h"
#include "game/core/GameResource.h"
#include "game/core/Settings.h"
#include "game/frames/StackUI.h"
#include "game/match/Ball.h"
#include "game/match/BaseMove.h"
#include "game/match/Game.h"
#include "game/match/SubGame.h"
#include "game/shop/BallItem.h"
#include "game/shop/BallsView.h"
#include "game/shop/JoystickItem.h"
#include "game/shop/JoysticksView.h"
#include "support/GameTestSupport.h"
#include "support/ScratchFolder.h"
#include "support/UiTestSupport.h"

namespace {

using gametest::Tap;
using gametest::TextOf;

// A player's first sessions, from a fresh profile, through the real menus, buttons and touches;
// the autopilot's synthesised fingers play the matches.
struct PlayerJourney : ::testing::Test {
  // Declared before the app because members are destroyed in reverse order: the app goes first,
  // while the folder holding its profile still exists.
  enginetest::ScratchFolder profile{"airhockey-journey"};
  // Seeded so that the first Hard match below is a win for the autopilot.
  gametest::GameApp g{1};

  // The profile is opened before the scene loads, so whatever the scene reads from the settings
  // comes from the scratch folder. The build list has to be in place before scene 0 can be loaded
  // by its index. A failed ASSERT here makes gtest skip the test body, so no test runs on a
  // half-built app.
  void SetUp() override {
    ASSERT_TRUE(gametest::OpenProfile(*g.app, profile.path()));
    ASSERT_TRUE(engine::LoadBuildList(engine::SceneManager::Of(*g.app), engine::Resources::Of(*g.app), engine::ComponentRegistry::Of(*g.app)));
    ASSERT_TRUE(engine::SceneManager::Of(*g.app).LoadSceneNow(0));
    g.app->AddSystem(std::make_unique<AutoPilot>());
    g.Frames(2);
  }

  // Paths are relative to the Canvas, so "Hud/Pause" looks up "Canvas/Hud/Pause".
  engine::GameObject* At(const std::string& path) { return gametest::Find(g, "Canvas/" + path); }
  bool TapAt(const std::string& path) { return Tap(g, At(path)); }
  std::string Top() {
    MonoFrame* top = StackUI::Instance()->Current();
    return top != nullptr ? std::string(top->TypeName()) : std::string("<none>");
  }
  // Runs until `done` holds, for at most `seconds` of game time; false when it never did.
  bool RunUntil(const std::function<bool()>& done, double seconds) {
    // Seconds become frames at 60 a second, so a limit of 1200 allows 72000 frames. The condition
    // is tested before each frame, which means no frame runs if it already holds.
    for (int i = 0; i < static_cast<int>(seconds * 60.0); ++i) {
      if (done()) return true;
      g.Frames(1);
    }
    // The loop tests before stepping, so the state after the very last frame still needs this
    // look.
    return done();
  }
  // A match ends in one of three popups: the win or lose screen, or the finish popup that the
  // two-player test expects.
  bool ResultShown() { return Top() == "WinUI" || Top() == "LoseUI" || Top() == "FinishPopup"; }
  SubGame& Mode() { return *Game::Instance()->SubGame(); }
  // A star counts only if its Lit object and its parents are active, so stars inside a closed
  // WinUI count as 0. A missing object also counts as unlit and shows up as a wrong total instead
  // of a crash.
  int LitStars() {
    int lit = 0;
    for (const char* star : {"Star1", "Star2", "Star3"}) {
      engine::GameObject* s = At(std::string("WinUI/Panel/Stars/") + star + "/Lit");
      lit += s != nullptr && s->ActiveInHierarchy() ? 1 : 0;
    }
    return lit;
  }
};

TEST_F(PlayerJourney, OnePlayerAgainstHardToAResultThenReplayPauseAndHome) {
  ASSERT_EQ(Top(), "MenuPopup");
  ASSERT_TRUE(TapAt("MenuPopup/OnePlayer"));
  ASSERT_TRUE(TapAt("DifficultyPopup/Panel/Hard"));
  ASSERT_EQ(GameManager::gameState, GameState::Playing);
  ASSERT_EQ(Game::Instance()->p2->gameObject().Name(), "HardBot");

  ASSERT_TRUE(RunUntil([&] { return ResultShown(); }, 1200)) << "the match never ended";
  // Both scores are copied now because Continue sets them back to 0, while the star and coin
  // checks further down still need them.
  int p1 = Mode().P1Score(), p2 = Mode().P2Score();
  ASSERT_EQ(Top(), "WinUI") << "this seed's first match is a win for the autopilot; it ended " << p1 << "-" << p2;
  // The winning margin is the number of stars, held between 1 and 3: 7-6 gives 1, 7-5 gives 2, and
  // 7-2 has a margin of 5 but gives 3.
  int stars = std::clamp(p1 - p2, 1, 3);
  EXPECT_EQ(Settings::Coin(), stars) << "one coin per star, paid as the screen opens";
  // The coins are checked before this wait and the stars after it: the payment may not depend on
  // the stars' appearance, which gets three seconds to finish.
  g.Frames(60 * 3);
  EXPECT_EQ(LitStars(), stars);
  EXPECT_EQ(TextOf(At("Hud/Coins/Value")), std::to_string(stars));

  ASSERT_TRUE(TapAt("WinUI/Panel/Continue"));
  EXPECT_EQ(Top(), "<none>");
  EXPECT_EQ(Mode().P1Score(), 0);
  EXPECT_EQ(Mode().P2Score(), 0);
  EXPECT_EQ(TextOf(At("Hud/Score1")), "0");
  EXPECT_EQ(GameManager::gameState, GameState::Playing);

  g.Frames(60);
  ASSERT_TRUE(TapAt("Hud/Pause"));
  ASSERT_EQ(Top(), "PausePopup");
  // Pausing sets the time scale to 0, yet the tap on Home still has to get through. Going home
  // must bring the scale back to 1, or the next match would stand still.
  EXPECT_EQ(g.app->TimeScale(), 0.0f);
  ASSERT_TRUE(TapAt("PausePopup/Panel/Home"));
  g.Frames(2);
  EXPECT_EQ(Top(), "MenuPopup");
  EXPECT_EQ(GameManager::gameState, GameState::None);
  EXPECT_EQ(g.app->TimeScale(), 1.0f);
  EXPECT_EQ(Settings::Coin(), stars) << "coins survive going home";
}

TEST_F(PlayerJourney, TwoPlayersToTheFinish) {
  ASSERT_TRUE(TapAt("MenuPopup/TwoPlayer"));
  ASSERT_TRUE(RunUntil([&] { return ResultShown(); }, 1200)) << "the match never ended";
  ASSERT_EQ(Top(), "FinishPopup");
  // The winner is worked out from the score instead of being fixed, so this test holds whichever
  // side the autopilot wins with. The two result texts must then be opposites.
  bool p1Won = Mode().P1Score() >= GameResource::Instance()->winScore;
  EXPECT_EQ(TextOf(At("FinishPopup/Player1/Result")), p1Won ? "YOU WIN" : "YOU LOSE");
  EXPECT_EQ(TextOf(At("FinishPopup/Player2/Result")), p1Won ? "YOU LOSE" : "YOU WIN");
  ASSERT_TRUE(TapAt("FinishPopup/PlayAgain"));
  EXPECT_EQ(GameManager::gameState, GameState::Playing);
  EXPECT_EQ(Mode().P1Score() + Mode().P2Score(), 0);
}

TEST_F(PlayerJourney, TheChallengeLadderClimbsFromAWonLevelToTheNext) {
  ASSERT_TRUE(TapAt("MenuPopup/Challenge"));
  EXPECT_EQ(TextOf(At("Hud/Level")), "LEVEL 1");
  // Lost levels are replayed, as a player would, until one is won.
  for (int attempt = 0; attempt < 6 && Top() != "WinUI"; ++attempt) {
    // RunUntil tests its condition before stepping, so Replay must have closed LoseUI by the time
    // the loop comes round. Otherwise the same loss would be seen again and use up another
    // attempt.
    ASSERT_TRUE(RunUntil([&] { return ResultShown(); }, 1200)) << "the level never ended";
    if (Top() == "LoseUI") {
      ASSERT_TRUE(TapAt("LoseUI/Panel/Replay"));
    }
  }
  ASSERT_EQ(Top(), "WinUI");
  // The stored level counts from 0 while the HUD counts from 1, so 1 here goes with "LEVEL 2"
  // below. It has already moved on when the win screen shows, before Continue is tapped.
  EXPECT_EQ(Settings::CurrentLevel(), 1);
  ASSERT_TRUE(TapAt("WinUI/Panel/Continue"));
  EXPECT_EQ(TextOf(At("Hud/Level")), "LEVEL 2");
  EXPECT_EQ(GameManager::gameState, GameState::Playing);
  EXPECT_EQ(Mode().P1Score() + Mode().P2Score(), 0);
}

TEST_F(PlayerJourney, TheShopsSellSkinsThatThePuckAndPaddleWearAtOnce) {
  Settings::SetCoin(500);  // a few evenings of wins
  const GameResource& catalogue = *GameResource::Instance();

  ASSERT_TRUE(TapAt("MenuPopup/BallShop"));
  ASSERT_EQ(Top(), "BallPopup");
  auto* balls = At("BallPopup/Panel/List/Content")->GetComponent<BallsView>();
  ASSERT_NE(balls, nullptr);
  ASSERT_GE(balls->Items().size(), 2u);
  // Items are matched to the catalogue by index: entry 1 of the list must cost and look like
  // ballDatas[1]. The cast gives null if the list holds another kind of item.
  auto* second = dynamic_cast<BallItem*>(balls->Items()[1].Get());
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(Tap(g, second->buyButton.Get()));
  EXPECT_EQ(Settings::Coin(), 500 - catalogue.ballDatas[1].cost);
  // Checked while the shop is still open, since the puck has to change with the purchase and not
  // only when the next match starts.
  EXPECT_EQ(Game::Instance()->ball->GetComponent<engine::SpriteRenderer>()->sprite, catalogue.ballDatas[1].icon);
  ASSERT_TRUE(TapAt("BallPopup/Panel/Close"));

  ASSERT_TRUE(TapAt("MenuPopup/JoystickShop"));
  auto* paddles = At("JoystickPopup/Panel/List/Content")->GetComponent<JoysticksView>();
  ASSERT_NE(paddles, nullptr);
  ASSERT_GE(paddles->Items().size(), 2u);
  auto* crimson = dynamic_cast<JoystickItem*>(paddles->Items()[1].Get());
  ASSERT_NE(crimson, nullptr);
  ASSERT_TRUE(Tap(g, crimson->buyButton.Get()));
  ASSERT_TRUE(TapAt("JoystickPopup/Panel/Close"));

  // The match that follows is played with both.
  ASSERT_TRUE(TapAt("MenuPopup/TwoPlayer"));
  g.Frames(2);
  EXPECT_EQ(Game::Instance()->ball->GetComponent<engine::SpriteRenderer>()->sprite, catalogue.ballDatas[1].icon);
  const engine::GameObject& paddle = Game::Instance()->p1->gameObject();
  // The paddle's sprite is searched for among its children too, whereas the puck carries its
  // renderer on its own object.
  auto* look = paddle.GetComponentInChildren<engine::SpriteRenderer>();
  ASSERT_NE(look, nullptr);
  EXPECT_EQ(look->sprite, catalogue.joystickDatas[1].sprite);
}

}  // namespace
