/*
 * Plays goals in a running match scene and checks what the score board, the tooltip and the
 * progress bar then show. The HudTest fixture closes the open frames first; its helpers shoot the
 * puck, look up objects below Canvas/Hud and step the app frame by frame against its own clock.
 * HudTooltip adds one tooltip to the same canvas, while the progress bar test builds its objects
 * by hand in a plain app. Goals, resets and loading progress travel through the shared
 * EventDispatcher, and a handler's effect is often checked right after the dispatch, with no frame
 * in between.
 */
#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "../match/MatchTestSupport.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/SceneLoader.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/UIEventSystem.h"
#include "game/frames/ShowProcess.h"
#include "game/frames/StackUI.h"
#include "game/frames/Tooltip.h"
#include "game/hud/GamePlayUI.h"
#include "game/match/Player2Move.h"
#include "game/match/PlayerMove.h"
#include "support/UiTestSupport.h"

namespace {

// The game scene with the menus closed, as they leave it when a match starts from them.
class HudTest : public ::testing::Test {
 protected:
  // A fatal assertion here keeps the test body from running, so tests may use the stack without
  // checking it again. The frame after the dismissal lets the closed menus go before a match
  // starts.
  void SetUp() override {
    ASSERT_NE(StackUI::Instance(), nullptr);
    StackUI::Instance()->DismissAllFrames();
    m.Frames(1);
  }

  // Paths are relative to the board: "Score1" looks up Canvas/Hud/Score1, and an empty path gives
  // the board itself. The result can be null when nothing has that path.
  engine::GameObject* Hud(const std::string& path = "") {
    return gametest::Find(m, path.empty() ? "Canvas/Hud" : "Canvas/Hud/" + path);
  }
  std::string Shown(const std::string& path) { return gametest::TextOf(Hud(path)); }

  // Sends the puck into a goal and runs frames until the goal has counted. top = player 2's
  // goal, a point for player 1.
  void Score(bool top) {
    // The sum of both scores changes whichever side is hit, so one loop serves both goals.
    int before = m.mode().P1Score() + m.mode().P2Score();
    m.PlacePuck({0, top ? 7.6f : -7.6f}, {0, top ? 20.0f : -20.0f});
    // Stops in the very frame the goal counts, so callers can check what appears at once. The
    // limit of 60 frames turns a puck that never arrives into a failure instead of an endless
    // loop.
    for (int i = 0; i < 60 && m.mode().P1Score() + m.mode().P2Score() == before; ++i) m.Frames(1);
    ASSERT_NE(m.mode().P1Score() + m.mode().P2Score(), before) << "the puck never reached the goal";
  }

  // The celebrations on the score board now.
  std::vector<std::string> Celebrations() {
    std::vector<std::string> names;
    engine::GameObject* hud = Hud();
    // A missing board ends the loop at once and gives an empty list.
    for (std::size_t i = 0; hud != nullptr && i < hud->ChildCount(); ++i) {
      const engine::GameObject& child = hud->ChildObject(i);
      // rfind with position 0 is a prefix test, so both Goal1 and Goal2 match. An object already
      // marked for destruction can still be listed as a child and must not count as showing.
      if (child.Name().rfind("Goal", 0) == 0 && !child.IsPendingDestroy() && child.ActiveInHierarchy()) {
        names.push_back(child.Name());
      }
    }
    return names;
  }

  double Now() const { return m.app->time().time; }
  // Runs whole frames until the app clock reaches the target, so it can overshoot by up to one
  // frame. Time limits in the tests leave room for that.
  void RunFor(double seconds) {
    double until = Now() + seconds;
    while (Now() < until) m.Frames(1);
  }

  // A missing object gives a default rectangle instead of a crash, so callers that dereference the
  // object later check it separately.
  engine::UIRect RectOf(const std::string& path) {
    engine::GameObject* object = Hud(path);
    return object != nullptr ? object->GetComponent<engine::RectTransform>()->Rect() : engine::UIRect{};
  }
  engine::UIRect CanvasRect() { return gametest::Find(m, "Canvas")->GetComponent<engine::Canvas>()->RootRect(); }

  // GoogleTest builds a new fixture for each test, so every test gets its own app and scene.
  gametest::MatchApp m;
};

TEST_F(HudTest, EachGoalShowsTheScorersNewScoreAndACelebrationForOneSecond) {
  m.Start(Settings::GameMode::OnePlayer);
  EXPECT_EQ(Shown("Score1"), "0");
  EXPECT_EQ(Shown("Score2"), "0");

  Score(true);
  double scored = Now();
  EXPECT_EQ(Shown("Score1"), "1");
  EXPECT_EQ(Shown("Score2"), "0");
  EXPECT_EQ(Celebrations(), (std::vector<std::string>{"Goal1"}));
  // The two waits bracket the one second: the celebration must still be up after 0.9 s and gone
  // after about 1.05 s.
  RunFor(0.9);
  EXPECT_EQ(Celebrations(), (std::vector<std::string>{"Goal1"})) << "still up after " << Now() - scored << " s";
  RunFor(0.15);
  EXPECT_TRUE(Celebrations().empty()) << "gone after " << Now() - scored << " s";

  // Set behind the board's back, with no event. The next goal must show 5, which proves that the
  // label reads the match score and does not count goals itself.
  m.mode().p2Score = 4;
  Score(false);
  EXPECT_EQ(Shown("Score2"), "5");
  EXPECT_EQ(Shown("Score1"), "1");
  EXPECT_EQ(Celebrations(), (std::vector<std::string>{"Goal2"}));
  RunFor(1.05);
  EXPECT_TRUE(Celebrations().empty());
}

TEST_F(HudTest, TheScorersNumberPopsAndTheTableFlashesInTheirColour) {
  m.Start(Settings::GameMode::OnePlayer);
  auto scale = [&](const std::string& label) { return Hud(label)->transform().LocalScale().x; };
  const engine::Image* flash = Hud("Flash")->GetComponent<engine::Image>();
  ASSERT_NE(flash, nullptr);
  EXPECT_EQ(flash->color.a, 0.0f) << "clear between goals";
  EXPECT_FALSE(flash->raycastTarget) << "the sheet over the table never takes the paddle's touch";

  struct Case {
    bool top;
    std::string scorer, other;
  };
  for (const Case& c : {Case{true, "Score1", "Score2"}, Case{false, "Score2", "Score1"}}) {
    SCOPED_TRACE(c.scorer);
    Score(c.top);
    EXPECT_GT(scale(c.scorer), 1.2f) << "the new number swells";
    EXPECT_FLOAT_EQ(scale(c.other), 1.0f);
    // The flash must match the colour of the scorer's own label, so the expected value is read
    // from the label rather than written here.
    const engine::Color ink = Hud(c.scorer)->GetComponent<engine::Text>()->color;
    EXPECT_GT(flash->color.a, 0.0f);
    // Alpha is replaced by 1 on both sides because the flash is fading; only red, green and blue
    // are compared.
    EXPECT_EQ((engine::Color{flash->color.r, flash->color.g, flash->color.b, 1}), (engine::Color{ink.r, ink.g, ink.b, 1}));
    RunFor(1.0);
    EXPECT_NEAR(scale(c.scorer), 1.0f, 1e-4f) << "and settles";
    EXPECT_EQ(flash->color.a, 0.0f);
  }
}

TEST_F(HudTest, TheBoardIgnoresEveryOtherPayloadAndCatchesUpWhenShownAgain) {
  m.Start(Settings::GameMode::OnePlayer);
  // The match now holds 3 and 2 while the labels still show 0. If the board accepted one of the
  // payloads below it would show these numbers, so a wrong refresh cannot go unnoticed.
  m.mode().p1Score = 3;
  m.mode().p2Score = 2;
  // Covers no value, integers that name no player, and values that look like 1 but have another
  // type: true and the string "1".
  const std::vector<std::any> others{std::any{}, std::any(int32_t{0}), std::any(int32_t{3}), std::any(int32_t{-1}),
                                     std::any(true), std::any(std::string("1"))};
  for (const std::any& payload : others) {
    EventDispatcher::Instance().Dispatch(EventKey::GOAL, payload);
    m.Frames(1);
    EXPECT_EQ(Shown("Score1"), "0") << EventDispatcher::Describe(payload);
    EXPECT_EQ(Shown("Score2"), "0") << EventDispatcher::Describe(payload);
    EXPECT_TRUE(Celebrations().empty()) << EventDispatcher::Describe(payload);
  }

  // Hidden, it hears nothing; shown again, it reads the scores afresh.
  Hud()->SetActive(false);
  // The integer 1 is not among the rejected payloads above, so only the board being inactive keeps
  // its label at 0 here.
  EventDispatcher::Instance().Dispatch(EventKey::GOAL, int32_t{1});
  EXPECT_EQ(Shown("Score1"), "0");
  Hud()->SetActive(true);
  // No frame runs after the activation, so the refresh has to happen as the board is switched on.
  // Reading the scores this way must not bring up a celebration either.
  EXPECT_EQ(Shown("Score1"), "3");
  EXPECT_EQ(Shown("Score2"), "2");
  EXPECT_TRUE(Celebrations().empty());

  // A replay clears the board through the reset event.
  m.game().OnReset();
  EXPECT_EQ(Shown("Score1"), "0");
  EXPECT_EQ(Shown("Score2"), "0");
}

TEST_F(HudTest, TheLevelLabelNamesTheChallengeLevelFromOneAndIsEmptyOtherwise) {
  struct Case {
    Settings::GameMode mode;
    int32_t level;
    std::string shown;
  };
  // Stored levels count from 0 and the label from 1, so 11 reads LEVEL 12. Challenge alternates
  // with the other modes on one scene, so the label has to be emptied and filled again across
  // starts.
  const std::vector<Case> cases{{Settings::GameMode::Challenge, 0, "LEVEL 1"},
                                {Settings::GameMode::OnePlayer, 0, ""},
                                {Settings::GameMode::Challenge, 4, "LEVEL 5"},
                                {Settings::GameMode::TwoPlayer, 4, ""},
                                {Settings::GameMode::Challenge, 11, "LEVEL 12"}};
  for (const Case& c : cases) {
    Settings::SetCurrentLevel(c.level);
    m.Start(c.mode);
    EXPECT_EQ(Shown("Level"), c.shown) << "mode " << static_cast<int>(c.mode) << ", level " << c.level;
  }
  // Mid-match the label follows the stored level.
  Settings::SetCurrentLevel(2);
  // The last case left the match in Challenge mode, which this check needs. Neither a restart nor
  // a frame follows the change, so storing the level must itself update the label.
  EXPECT_EQ(Shown("Level"), "LEVEL 3");
}

TEST_F(HudTest, TheBoardSitsWhereThePlayersLookAndOnlyThePauseButtonTakesTouches) {
  m.Start(Settings::GameMode::TwoPlayer);
  engine::UIRect canvas = CanvasRect();
  // Each score at its player's end, beside the goal (FrameLayout checks it stays off the table).
  engine::UIRect score1 = RectOf("Score1");
  engine::UIRect score2 = RectOf("Score2");
  // Canvas y grows upwards. The bottom label is tested by its upper edge and the top one by its
  // lower edge, so the whole label has to lie in its 15% strip.
  EXPECT_LT(score1.YMax(), canvas.height * 0.15f) << "player 1's score at the bottom";
  EXPECT_GT(score2.y, canvas.height * 0.85f) << "player 2's score at the top";
  EXPECT_GE(Hud("Score1")->GetComponent<engine::Text>()->fontSize, 100.0f);
  EXPECT_GE(Hud("Score2")->GetComponent<engine::Text>()->fontSize, 100.0f);

  engine::UIRect pause = RectOf("Pause");
  EXPECT_EQ(pause.Size(), (engine::Vector2{130, 130}));
  EXPECT_LT(pause.x, canvas.width * 0.25f);
  EXPECT_GT(pause.y, canvas.height * 0.85f) << "top left";
  engine::UIRect level = RectOf("Level");
  EXPECT_NEAR(level.Center().x, canvas.width * 0.5f, 1.0f);
  EXPECT_GT(level.y, canvas.height * 0.85f) << "top centre";
  engine::UIRect coins = RectOf("Coins");
  EXPECT_GT(coins.x, canvas.width * 0.6f);
  EXPECT_GT(coins.y, canvas.height * 0.85f) << "top right";
  ASSERT_NE(Hud("Coins"), nullptr);
  bool counts = false;
  for (std::size_t i = 0; i < Hud("Coins")->ComponentCount(); ++i) {
    // The component is matched by type name, so this test needs no declaration of the class.
    counts = counts || Hud("Coins")->ComponentAt(i).TypeName() == "CoinUI";
  }
  // The counter's behaviour is its own; here only that the board carries one, once it exists.
  if (engine::ComponentRegistry::Of(*m.app).Contains("CoinUI")) {
    EXPECT_TRUE(counts);
  }

  // A finger on any label reaches the table: each half's paddle takes it.
  auto* p1 = dynamic_cast<PlayerMove*>(m.game().p1.Get());
  auto* p2 = dynamic_cast<Player2Move*>(m.game().p2.Get());
  ASSERT_NE(p1, nullptr);
  ASSERT_NE(p2, nullptr);
  // An empty raycast at a label's centre means that no UI element there would catch the finger
  // before the table does.
  for (const char* label : {"Score1", "Score2", "Level", "Coins", "Coins/Value"}) {
    EXPECT_TRUE(engine::UIEventSystem::Of(*m.app).RaycastAll(gametest::ScreenCentre(*Hud(label))).empty())
        << label << " takes touches";
  }
  engine::Vector2 under1 = gametest::ScreenCentre(*Hud("Score1"));
  engine::Vector2 under2 = gametest::ScreenCentre(*Hud("Score2"));
  // Two different pointer ids are pressed in the same frame, so touchID shows which finger each
  // paddle took: 5 for the lower half and 6 for the upper.
  m.app->QueueEvent(engine::AppEvent::Pointer(engine::AppEventType::PointerDown, 5, under1.x, under1.y));
  m.app->QueueEvent(engine::AppEvent::Pointer(engine::AppEventType::PointerDown, 6, under2.x, under2.y));
  m.Frames(1);
  EXPECT_EQ(p1->touchID, 5);
  EXPECT_EQ(p2->touchID, 6);
  // Both fingers are lifted before the pause button is tapped, so that tap starts with no pointer
  // held.
  m.app->QueueEvent(engine::AppEvent::Pointer(engine::AppEventType::PointerUp, 5, under1.x, under1.y));
  m.app->QueueEvent(engine::AppEvent::Pointer(engine::AppEventType::PointerUp, 6, under2.x, under2.y));
  m.Frames(1);

  // The pause button is a real button over the table.
  ASSERT_TRUE(gametest::Tap(m, Hud("Pause")));
  MonoFrame* top = StackUI::Instance()->Current();
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->gameObject().Name(), "PausePopup");
}

// A tooltip made from its template on the game's canvas, pointing at spots across the screen.
class HudTooltip : public HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    engine::GameObject* made = engine::Instantiate(*m.app, "ui/HudTooltip", &gametest::Find(m, "Canvas")->transform());
    ASSERT_NE(made, nullptr);
    m.Frames(1);
    tip = Tooltip::Instance();
    ASSERT_NE(tip, nullptr);
    // The instance must be the object just made; otherwise the tests would drive some other
    // tooltip.
    ASSERT_EQ(&tip->gameObject(), made);
  }
  Tooltip* tip = nullptr;
};

TEST_F(HudTooltip, TheBoxStaysOnTheCanvasAndItsMarkerPointsAtTheSpot) {
  engine::UIRect canvas = CanvasRect();
  float half = canvas.width * 0.5f;
  struct Case {
    const char* where;
    float x;
    float expectedBoxCentre;  // canvas units from the centre
  };
  float box = 560.0f;
  // The box is 560 wide, so its centre must stay 280 from either side. A spot 40 from the right
  // edge puts the centre at half - 280 and leaves the marker 240 to the right of it; a spot at 100
  // needs no shift, so both agree.
  const std::vector<Case> cases{{"near the right edge", half - 40.0f, half - box * 0.5f},
                                {"near the left edge", -half + 30.0f, -half + box * 0.5f},
                                {"in the middle", 100.0f, 100.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    int completed = 0;
    engine::Vector3 spot{c.x, -200.0f, 0.0f};
    tip->Show("Hit the puck into the top goal", spot, 0.5f, [&] { ++completed; });
    m.Frames(3);
    ASSERT_TRUE(tip->Showing());
    EXPECT_EQ(tip->content->text, "Hit the puck into the top goal");

    // Asked again while it shows: nothing changes.
    tip->Show("another hint", {0, 0, 0}, 0.1f);
    // The refused call also asked for another place and a shorter time. The position checks below
    // and the wait that follows would show if either had been taken over.
    EXPECT_EQ(tip->content->text, "Hit the puck into the top goal");

    engine::UIRect drawn = tip->tooltip->Rect();
    // The drawn rectangle is measured from the canvas's left edge and the expected centre from its
    // middle, so half the width is subtracted.
    EXPECT_NEAR(drawn.Center().x - half, c.expectedBoxCentre, 0.5f);
    EXPECT_GE(drawn.x, -0.5f);
    EXPECT_LE(drawn.XMax(), canvas.width + 0.5f);
    EXPECT_NEAR(Tooltip::CanvasPoint(tip->point->gameObject()).x, c.x, 0.5f) << "the marker over the spot";
    EXPECT_TRUE(tip->point->gameObject().ActiveInHierarchy());
    EXPECT_GT(drawn.height, tip->content->Measure(drawn.width - 64.0f).y) << "the box holds its text";

    EXPECT_EQ(completed, 0);
    // Slightly longer than the 0.5 s asked for. The callback must have run exactly once by then,
    // and not before.
    RunFor(0.55);
    EXPECT_FALSE(tip->Showing());
    EXPECT_FALSE(tip->point->gameObject().ActiveSelf());
    EXPECT_EQ(completed, 1);
  }

  // Hidden mid-hint, the tooltip drops it and takes the next one.
  int completed = 0;
  // Five seconds is far longer than this part of the test runs, so the hint cannot complete by
  // itself and a count of 1 at the end can only come from the second one.
  tip->Show("first", {0, 0, 0}, 5.0f, [&] { ++completed; });
  m.Frames(3);
  tip->gameObject().SetActive(false);
  tip->gameObject().SetActive(true);
  EXPECT_FALSE(tip->Showing());
  tip->Show("second", {0, 0, 0}, 0.2f, [&] { ++completed; });
  m.Frames(3);
  EXPECT_EQ(tip->content->text, "second");
  RunFor(0.3);
  EXPECT_EQ(completed, 1) << "only the hint that ran its course completes";
}

TEST(HudProgress, TheBarFollowsFractionsOfItsOwnEventOnlyUntilItIsDestroyed) {
  gametest::GameApp g;
  engine::GameObject& bar = g.scene().CreateObject("Bar");
  auto& image = bar.AddComponent<engine::Image>();
  auto& progress = bar.AddComponent<ShowProcess>();
  // Set before the first frame, because the component begins to listen for its key when it starts.
  progress.eventDispatcher = EventKey::LOAD_LEVEL;
  g.Frames(1);
  EXPECT_EQ(progress.process.Get(), &image) << "takes the image it sits on";

  EventDispatcher::Instance().Dispatch(EventKey::LOAD_LEVEL, 0.25f);
  EXPECT_FLOAT_EQ(image.fillAmount, 0.25f);
  // An integer, a missing payload and another event's fraction. Each would move the bar away from
  // 0.25 if it were accepted.
  EventDispatcher::Instance().Dispatch(EventKey::LOAD_LEVEL, int32_t{1});
  EventDispatcher::Instance().Dispatch(EventKey::LOAD_LEVEL);
  EventDispatcher::Instance().Dispatch(EventKey::GOAL, 0.9f);
  EXPECT_FLOAT_EQ(image.fillAmount, 0.25f) << "not a fraction, or not its event";
  bar.SetActive(false);
  EventDispatcher::Instance().Dispatch(EventKey::LOAD_LEVEL, 0.5f);
  EXPECT_FLOAT_EQ(image.fillAmount, 0.5f) << "it listens from its start to its end, shown or not";

  // The reference empties when the image is destroyed, which a plain pointer cannot show.
  // Destruction takes effect during the next frame; after it, image and progress must not be used.
  engine::Ref<engine::Image> kept(&image);
  engine::Destroy(bar);
  g.Frames(1);
  ASSERT_FALSE(kept);
  EventDispatcher::Instance().Dispatch(EventKey::LOAD_LEVEL, 0.75f);  // nobody left to call
}

}  // namespace
