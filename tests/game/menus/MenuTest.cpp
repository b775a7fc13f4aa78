/*
 * Plays the menus the way a player does, with taps and key events on a running game, and checks
 * what each one leaves behind: the frame stack, the game state, the time scale, the stored
 * preferences and the match itself. The fixture begins at the main menu, while tests that need a
 * clean game for every mode build their own app. Key events are only queued, so frames must run
 * before their effect can be read, whereas the effect of a tap is read right after the call.
 * Closing a frame and reloading the scene get extra frames before the old objects are looked for.
 */
#include <gtest/gtest.h>

#include "game/ads/Media.h"
#include "game/core/DeveloperMode.h"

#include <SDL_keycode.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "../match/MatchTestSupport.h"
#include "engine/audio/AudioSystem.h"
#include "engine/loop/Backend.h"
#include "engine/platform/Platform.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/core/IPlayerPrefs.h"
#include "game/feedback/SoundController.h"
#include "game/frames/StackUI.h"
#include "game/match/BotMove.h"
#include "game/match/Player2Move.h"
#include "game/match/TwoPlayerMode.h"
#include "game/menus/DifficultyPopup.h"
#include "game/menus/KeyboardShortcuts.h"
#include "game/menus/MenuPopup.h"
#include "game/menus/PausePopup.h"
#include "support/UiTestSupport.h"

namespace {

using gametest::Find;
using gametest::Tap;

// The game as a player meets it: the scene has started and the main menu is up.
struct MenuTest : ::testing::Test {
  gametest::MatchApp m;

  MonoFrame* Top() { return StackUI::Instance()->Current(); }
  std::string TopName() { return Top() != nullptr ? std::string(Top()->TypeName()) : std::string("<none>"); }
  // Paths start below the canvas: "MenuPopup/OnePlayer" is looked up as
  // "Canvas/MenuPopup/OnePlayer". The result is null when no such object exists, which is how a
  // test sees that a closed frame is gone.
  engine::GameObject* At(const std::string& path) { return Find(m, "Canvas/" + path); }
  bool TapAt(const std::string& path) { return Tap(m, At(path)); }
  // Queues the event and runs no frame. A KeyDown without its KeyUp leaves the key held, which the
  // keyboard steering test depends on.
  void Key(int keycode, engine::AppEventType type) {
    engine::AppEvent e(type);
    e.key = keycode;
    m.app->QueueEvent(e);
  }
  // Press and release get a frame each, so pressing the same key again later counts as a new press
  // and not as one long hold.
  void PressKey(int keycode) {
    Key(keycode, engine::AppEventType::KeyDown);
    m.Frames(1);
    Key(keycode, engine::AppEventType::KeyUp);
    m.Frames(1);
  }
  // Goes through the recorder's list from its start and resets nothing, so the number is good for
  // a minimum, not for the clicks of one particular tap.
  int Clicks() {
    int n = 0;
    for (const auto& p : engine::AudioSystem::Of(*m.app).Recorder()->Plays()) n += p.clip == "click" ? 1 : 0;
    return n;
  }
};

TEST_F(MenuTest, OnePlayerChoosesTheBotOverTheVisibleMenuAndStartsWithAnEmptyStack) {
  ASSERT_EQ(TopName(), "MenuPopup");
  ASSERT_TRUE(TapAt("MenuPopup/OnePlayer"));
  EXPECT_EQ(Settings::gameMode, Settings::GameMode::OnePlayer);
  ASSERT_EQ(TopName(), "DifficultyPopup");
  EXPECT_TRUE(At("MenuPopup")->ActiveSelf()) << "the menu stays visible beneath the choice";
  // The menu and the difficulty choice on top of it make two.
  EXPECT_EQ(StackUI::Instance()->GetFrames().size(), 2u);

  ASSERT_TRUE(TapAt("DifficultyPopup/Panel/Hard"));
  EXPECT_EQ(Settings::difficulty, Settings::Difficulty::Hard);
  EXPECT_EQ(Top(), nullptr);
  EXPECT_EQ(StackUI::Instance()->GetFrames().size(), 0u);
  EXPECT_EQ(GameManager::gameState, GameState::Playing);
  ASSERT_TRUE(m.game().p2);
  EXPECT_EQ(m.game().p2->gameObject().Name(), "HardBot");
  // The stack is empty at once, but the closed frames' objects are looked up only after another
  // frame, which gives their removal time to happen.
  m.Frames(1);
  EXPECT_EQ(At("MenuPopup"), nullptr);
  EXPECT_EQ(At("DifficultyPopup"), nullptr);
  EXPECT_GE(Clicks(), 2) << "every button clicks";
}

TEST(MenuModes, EachWayToPlayStartsItsModeAndClosesTheMenu) {
  struct Case {
    const char* button;
    Settings::GameMode mode;
  };
  for (const Case& c : {Case{"TwoPlayer", Settings::GameMode::TwoPlayer}, Case{"Challenge", Settings::GameMode::Challenge}}) {
    // Starting a mode closes the menu, so each case needs its own app with the menu up again.
    gametest::MatchApp app;
    ASSERT_TRUE(Tap(app, Find(app, std::string("Canvas/MenuPopup/") + c.button))) << c.button;
    EXPECT_EQ(Settings::gameMode, c.mode) << c.button;
    EXPECT_EQ(GameManager::gameState, GameState::Playing) << c.button;
    EXPECT_EQ(StackUI::Instance()->Current(), nullptr) << c.button;
  }
}

TEST_F(MenuTest, ClosingTheDifficultyChoiceLeavesTheMenuAsItWas) {
  ASSERT_TRUE(TapAt("MenuPopup/OnePlayer"));
  ASSERT_TRUE(TapAt("DifficultyPopup/Panel/Close"));
  EXPECT_EQ(TopName(), "MenuPopup");
  // Choosing one player only opened the difficulty choice; backing out must not have begun a
  // match.
  EXPECT_EQ(GameManager::gameState, GameState::None);
  EXPECT_TRUE(Tap(m, At("MenuPopup/TwoPlayer"))) << "the menu takes taps again";
}

TEST_F(MenuTest, PauseFreezesTheMatchAndItsButtonsRestartOrGoHome) {
  ASSERT_TRUE(TapAt("MenuPopup/TwoPlayer"));
  // The puck has to be moving, here at 5 units a second, or the check for a frozen puck would pass
  // without any pause. Unpaused, half a second would carry it about 2.5 units.
  m.PlacePuck({0, 2}, {3, 4});
  PressKey(SDLK_ESCAPE);
  ASSERT_EQ(TopName(), "PausePopup");
  EXPECT_EQ(m.app->TimeScale(), 0.0f);
  engine::Vector2 frozen = m.ball().rigidbody->Position();
  m.Frames(30);
  EXPECT_EQ(m.ball().rigidbody->Position(), frozen) << "no physics while paused";

  PressKey(SDLK_ESCAPE);
  EXPECT_EQ(Top(), nullptr) << "Escape resumes too";
  EXPECT_EQ(m.app->TimeScale(), 1.0f);

  // One goal gives Restart something to clear; at 0 the score check below would prove nothing.
  m.mode().AddScoreP1();
  PressKey(SDLK_ESCAPE);
  ASSERT_TRUE(TapAt("PausePopup/Panel/Restart"));
  EXPECT_EQ(m.mode().P1Score(), 0);
  EXPECT_EQ(m.app->TimeScale(), 1.0f);
  EXPECT_EQ(Top(), nullptr);
  EXPECT_EQ(GameManager::gameState, GameState::Playing);

  PressKey(SDLK_ESCAPE);
  ASSERT_TRUE(TapAt("PausePopup/Panel/Home"));
  // The scene reload needs frames to run before the new menu can be on the stack.
  m.Frames(2);
  EXPECT_EQ(m.app->TimeScale(), 1.0f);
  EXPECT_EQ(GameManager::gameState, GameState::None);
  EXPECT_EQ(TopName(), "MenuPopup") << "the reloaded scene opens the menu again";
}

TEST(MenuCloseButtons, AreADrawnMarkNotALetter) {
  gametest::MatchApp m;
  for (const char* frame : {"BallPopup", "JoystickPopup", "DifficultyPopup", "SettingPopup"}) {
    SCOPED_TRACE(frame);
    MonoFrame* shown = StackUI::Instance()->Show(frame, {}, false, false);
    ASSERT_NE(shown, nullptr);
    m.Frames(1);
    engine::Transform* close = shown->transform().Find("Panel/Close");
    ASSERT_NE(close, nullptr);
    int marks = 0, letters = 0;
    // Walks the close button and everything beneath it, children pushed as their parent is
    // visited, so a mark or a letter counts at whatever depth it sits.
    std::vector<engine::Transform*> open{close};
    while (!open.empty()) {
      engine::Transform* t = open.back();
      open.pop_back();
      // Only the close icon's sprite counts, so a background image on the button does not upset
      // the total of one.
      if (const auto* image = t->gameObject().GetComponent<engine::Image>()) marks += image->sprite == "sprites/Icon_Close" ? 1 : 0;
      // A text component with nothing in it draws no letter and is let through.
      if (const auto* text = t->gameObject().GetComponent<engine::Text>()) letters += text->text.empty() ? 0 : 1;
      for (std::size_t i = 0; i < t->ChildCount(); ++i) open.push_back(&t->Child(i));
    }
    EXPECT_EQ(marks, 1);
    EXPECT_EQ(letters, 0);
    ASSERT_TRUE(gametest::Tap(m, &close->gameObject())) << "the mark lets the press through to its button";
    // Checks only that this frame is no longer on top, as what lies beneath is not the point here.
    EXPECT_NE(StackUI::Instance()->Current(), shown);
  }
}

TEST(MenuPause, OnlyATwoPlayerMatchShowsHowPlayer2Steers) {
  struct Case {
    Settings::GameMode mode;
    bool player2Keys;
  };
  for (const Case& c : {Case{Settings::GameMode::OnePlayer, false}, Case{Settings::GameMode::Challenge, false},
                        Case{Settings::GameMode::TwoPlayer, true}}) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    gametest::MatchApp m;
    m.Start(c.mode);
    auto* pause = StackUI::Instance()->Show<PausePopup>({}, false, true);
    ASSERT_NE(pause, nullptr);
    m.Frames(1);
    engine::Transform* hint = pause->transform().Find("Panel/Player2Keys");
    ASSERT_NE(hint, nullptr);
    // Asks for the state in the hierarchy, so a hint hidden through its parent counts as hidden
    // too.
    EXPECT_EQ(hint->gameObject().ActiveInHierarchy(), c.player2Keys);
    engine::Transform* keys = pause->transform().Find("Panel/Keys");
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(gametest::TextOf(&keys->gameObject()).find("Player 2"), std::string::npos)
        << "the hint every mode shows names no second player";
  }
}

TEST_F(MenuTest, ATwoPlayerFinishReadsEachPlayersResultAndPlaysAgain) {
  ASSERT_TRUE(TapAt("MenuPopup/TwoPlayer"));
  // Player 2's goal comes first because player 1's seventh ends the match. The uneven 7 to 1 also
  // shows which way round each half prints the score.
  m.mode().AddScoreP2();
  for (int i = 0; i < 7; ++i) m.mode().AddScoreP1();
  m.Frames(2);
  ASSERT_EQ(TopName(), "FinishPopup");
  EXPECT_EQ(gametest::TextOf(At("FinishPopup/Player1/Result")), "YOU WIN");
  EXPECT_EQ(gametest::TextOf(At("FinishPopup/Player2/Result")), "YOU LOSE");
  // Each half reads the final score with its own player's goals first; player 2's half, their
  // hint included, faces the player across the table.
  EXPECT_EQ(gametest::TextOf(At("FinishPopup/Player1Score")), "7 - 1");
  EXPECT_EQ(gametest::TextOf(At("FinishPopup/Player2Score")), "1 - 7");
  for (const char* upright : {"Player1/Result", "Player1/Who", "Player1Score"}) {
    EXPECT_NEAR(At(std::string("FinishPopup/") + upright)->GetComponent<engine::Text>()->Turn(), 0.0f, 0.01f) << upright;
  }
  for (const char* across : {"Player2/Result", "Player2/Who", "Player2Score", "Keys"}) {
    float turn = At(std::string("FinishPopup/") + across)->GetComponent<engine::Text>()->Turn();
    // A half turn may be reported as 180 or -180 degrees; both look the same, so the sign is
    // dropped.
    EXPECT_NEAR(std::fabs(turn), 180.0f, 0.01f) << across;
  }
  PressKey(SDLK_ESCAPE);
  EXPECT_EQ(TopName(), "FinishPopup") << "Escape never strands a finished match";

  ASSERT_TRUE(TapAt("FinishPopup/PlayAgain"));
  EXPECT_EQ(Top(), nullptr);
  EXPECT_EQ(m.mode().P1Score(), 0);
  EXPECT_EQ(GameManager::gameState, GameState::Playing);
}

// Home is the same way out from every screen that has one: a fresh game scene, the menu on it.
TEST_F(MenuTest, HomeFromThePauseAndTheFinishScreensReloadsTheGameScene) {
  struct Case {
    const char* name;
    std::function<void()> reach;  // leaves the screen with the Home button on top
    const char* home;
  };
  // The cases run in one app, one after the other: each starts from the menu that the Home button
  // of the case before brought back.
  const Case cases[] = {
      {"pause", [&] { PressKey(SDLK_ESCAPE); }, "PausePopup/Panel/Home"},
      {"two-player finish",
       [&] {
         // Seven goals to one side finish the match and bring up the finish screen.
         for (int i = 0; i < 7; ++i) m.mode().AddScoreP2();
         m.Frames(2);
       },
       "FinishPopup/Home"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(TapAt("MenuPopup/TwoPlayer"));
    // This reference turns false when the game object is destroyed, so it can be tested after the
    // reload, when a raw pointer would dangle.
    engine::Ref<Game> before(m.game());
    c.reach();
    ASSERT_TRUE(TapAt(c.home));
    m.Frames(2);
    EXPECT_EQ(GameManager::gameState, GameState::None) << "as from the win and lose screens";
    EXPECT_FALSE(before) << "the match's scene is gone";
    ASSERT_NE(Game::Instance(), nullptr);
    EXPECT_EQ(Game::Instance()->SubGame(), nullptr) << "no match in the new scene";
    // The time scale belongs to the app and not to the scene, so a pause that was not undone would
    // leave the new scene frozen.
    EXPECT_EQ(m.app->TimeScale(), 1.0f);
    EXPECT_EQ(TopName(), "MenuPopup");
    EXPECT_EQ(StackUI::Instance()->GetFrames().size(), 1u);
  }
}

TEST_F(MenuTest, TheSettingsSwitchesFlipTheirOwnChannelAndAreRememberedWhenReopened) {
  SoundController* sound = SoundController::Instance();
  ASSERT_TRUE(TapAt("MenuPopup/OpenSetting"));
  ASSERT_EQ(TopName(), "SettingPopup");
  EXPECT_TRUE(At("MenuPopup")->ActiveSelf());

  // The row that reads MUSIC holds the music switch, whatever the component is called.
  ASSERT_TRUE(TapAt("SettingPopup/Panel/Music/Switch"));
  // The fallback of -1 is neither on nor off, so reading 0 proves that the switch wrote the key.
  // Music is stored under "soundmode" and the effects under "sfxmode".
  EXPECT_EQ(IPlayerPrefs::GetInt("soundmode", -1), 0);
  EXPECT_TRUE(sound->music->Mute());
  // The effects must still be audible here, which shows that the two switches are not crossed.
  EXPECT_FALSE(sound->sfx->Mute());
  EXPECT_FALSE(At("SettingPopup/Panel/Music/Switch/On")->ActiveSelf());
  EXPECT_TRUE(At("SettingPopup/Panel/Music/Switch/Off")->ActiveSelf());

  ASSERT_TRUE(TapAt("SettingPopup/Panel/Sound/Switch"));
  EXPECT_EQ(IPlayerPrefs::GetInt("sfxmode", -1), 0);
  EXPECT_TRUE(sound->sfx->Mute());

  ASSERT_TRUE(TapAt("SettingPopup/Panel/Vibration/Switch"));
  EXPECT_FALSE(Settings::Vibrate());
  EXPECT_EQ(IPlayerPrefs::GetInt("vibrate", -1), 0);

  PressKey(SDLK_ESCAPE);
  EXPECT_EQ(TopName(), "MenuPopup");
  ASSERT_TRUE(TapAt("MenuPopup/OpenSetting"));
  // All three were switched off before the popup closed, so a reopened popup that drew its default
  // state would fail here.
  for (const char* row : {"Music", "Sound", "Vibration"}) {
    EXPECT_TRUE(At(std::string("SettingPopup/Panel/") + row + "/Switch/Off")->ActiveSelf()) << row;
  }
  ASSERT_TRUE(TapAt("SettingPopup/Panel/Music/Switch"));
  EXPECT_FALSE(sound->music->Mute());
  EXPECT_TRUE(At("SettingPopup/Panel/Music/Switch/On")->ActiveSelf());
}

TEST_F(MenuTest, TheNoAdsSwitchShowsOnlyToADeveloperAndStoresTheSwitch) {
  ASSERT_TRUE(TapAt("MenuPopup/OpenSetting"));
  ASSERT_EQ(TopName(), "SettingPopup");
  EXPECT_FALSE(At("SettingPopup/DevNoAds")->ActiveSelf()) << "a player never sees it";
  PressKey(SDLK_ESCAPE);

  // Set while the popup is closed; the row is looked for only after opening it again.
  DeveloperMode::SetEnabled(true);
  ASSERT_TRUE(TapAt("MenuPopup/OpenSetting"));
  ASSERT_TRUE(At("SettingPopup/DevNoAds")->ActiveInHierarchy());
  EXPECT_TRUE(At("SettingPopup/DevNoAds/Switch/Off")->ActiveSelf());
  ASSERT_TRUE(TapAt("SettingPopup/DevNoAds/Switch"));
  EXPECT_TRUE(Media::NoAds());
  EXPECT_EQ(IPlayerPrefs::GetInt(Media::NO_ADS, -1), 1);
  EXPECT_TRUE(At("SettingPopup/DevNoAds/Switch/On")->ActiveSelf());
  ASSERT_TRUE(TapAt("SettingPopup/DevNoAds/Switch"));
  // Switching back stores a 0 and does not remove the key, or the fallback of -1 would come back.
  EXPECT_EQ(IPlayerPrefs::GetInt(Media::NO_ADS, -1), 0);
  // Developer mode is set through a static call and not on the fixture's app, so the test puts it
  // back itself.
  DeveloperMode::SetEnabled(false);
}

TEST_F(MenuTest, RatingOpensTheStorePageAndCloses) {
  StackUI::Instance()->Show("RateMePopup", {}, false, true);
  m.Frames(1);
  ASSERT_TRUE(TapAt("RateMePopup/Panel/Rate"));
  const auto& urls = engine::Platform::Of(*m.app).OpenedUrls();
  // Exactly one page was opened; stopping here on an empty list also keeps the index below valid.
  ASSERT_EQ(urls.size(), 1u);
  EXPECT_EQ(urls[0], "market://details?id=com.neontable.airhockey");
  EXPECT_EQ(TopName(), "MenuPopup") << "the frame beneath comes back";
  EXPECT_TRUE(At("MenuPopup")->ActiveSelf());
}

TEST_F(MenuTest, EscapeLeavesTheMainMenuAndClosesWhatIsAboveIt) {
  // With nothing above it the main menu stays on the stack: Escape does not pop the last frame.
  PressKey(SDLK_ESCAPE);
  EXPECT_EQ(TopName(), "MenuPopup");
  ASSERT_TRUE(TapAt("MenuPopup/OnePlayer"));
  PressKey(SDLK_ESCAPE);
  EXPECT_EQ(TopName(), "MenuPopup");
  EXPECT_EQ(StackUI::Instance()->GetFrames().size(), 1u);
}

TEST_F(MenuTest, TheKeyboardDrivesTheSecondPaddleWhenNoFingerHoldsIt) {
  ASSERT_TRUE(TapAt("MenuPopup/TwoPlayer"));
  auto* p2 = dynamic_cast<Player2Move*>(m.game().p2.Get());
  ASSERT_NE(p2, nullptr);
  m.Frames(5);
  engine::Vector2 start = p2->rigidbody->Position();
  // One arrow and one letter are held together, so both sets of keys and both axes are tried at
  // once. They stay down until the KeyUp events further on.
  Key(SDLK_RIGHT, engine::AppEventType::KeyDown);
  Key(SDLK_s, engine::AppEventType::KeyDown);
  m.Frames(30);
  engine::Vector2 moved = p2->rigidbody->Position();
  // Unhindered, 14 units a second for half a second would be 7 units; the bound of 2.5 allows for
  // the box stopping the paddle much sooner.
  EXPECT_GT(moved.x, start.x + 2.5f) << "half a second of the right arrow at 14 units a second, up to the rounded corner";
  EXPECT_LT(moved.y, start.y - 1.0f) << "S steers down";
  // Two more seconds at that pace would be 28 units, so only the bounds can be holding the paddle
  // now.
  m.Frames(120);
  EXPECT_LE(p2->rigidbody->Position().x, p2->max.x + 1e-3f) << "the keys stay inside the box";
  Key(SDLK_RIGHT, engine::AppEventType::KeyUp);
  Key(SDLK_s, engine::AppEventType::KeyUp);
  // Lets the releases be read and a move already asked for land before the resting place is noted.
  m.Frames(2);
  engine::Vector2 rest = p2->rigidbody->Position();
  m.Frames(20);
  EXPECT_EQ(p2->rigidbody->Position(), rest) << "it stops when the keys are let go";
}

}  // namespace
