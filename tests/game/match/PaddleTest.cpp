#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>

#include "engine/assets/SceneLoader.h"
#include "engine/render/Camera.h"
#include "game/match/TrapMove.h"
#include "game/match/Player2Move.h"
#include "game/match/PlayerMove.h"
#include "MatchTestSupport.h"

namespace {

// Runs its task once, from inside a physics step, after the paddles have asked for their moves.
class InStep final : public engine::Component {
  ENGINE_COMPONENT(InStep)

 public:
  void FixedUpdate() override {
    if (auto run = std::move(task)) {
      task = nullptr;
      run();
    }
  }
  std::function<void()> task;
};

// Fingers in world coordinates, turned into screen touches through the real camera.
class PaddleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m.Start(Settings::GameMode::TwoPlayer);
    p1 = dynamic_cast<PlayerMove*>(m.game().p1.Get());
    p2 = dynamic_cast<Player2Move*>(m.game().p2.Get());
    ASSERT_NE(p1, nullptr);
    ASSERT_NE(p2, nullptr);
    m.Frames(1);
  }
  engine::Vector2 Screen(engine::Vector2 world) {
    engine::Vector3 s = engine::Camera::Main(*m.app)->WorldToScreenPoint({world.x, world.y, 0});
    return {s.x, s.y};
  }
  void Push(engine::AppEventType type, int64_t finger, engine::Vector2 world) {
    engine::Vector2 s = Screen(world);
    m.app->QueueEvent(engine::AppEvent::Pointer(type, finger, s.x, s.y));
  }
  gametest::MatchApp m;
  PlayerMove* p1 = nullptr;
  Player2Move* p2 = nullptr;
};

TEST_F(PaddleTest, EachPaddleClaimsAFingerThatBeginsOnItsSideAndLetsGoWhenItLifts) {
  Push(engine::AppEventType::PointerDown, 7, {1, -4});
  Push(engine::AppEventType::PointerDown, 8, {-1, 4});
  m.Frames(1);
  EXPECT_EQ(p1->touchID, 7);
  EXPECT_EQ(p2->touchID, 8);
  m.Frames(30);
  // Each rides a finger's width beyond its finger.
  EXPECT_NEAR(p1->transform().Position().x, 1, 0.05);
  EXPECT_NEAR(p1->transform().Position().y, -4 + p1->offset, 0.05);
  EXPECT_NEAR(p2->transform().Position().y, 4 - p2->offset, 0.05);

  Push(engine::AppEventType::PointerUp, 7, {1, -4});
  m.Frames(2);
  EXPECT_EQ(p1->touchID, -1);
  EXPECT_EQ(p2->touchID, 8);
}

TEST_F(PaddleTest, TwoFingersInOneFrameGoToTheLaterOneAndAFingerFromAboveIsNeverClaimed) {
  Push(engine::AppEventType::PointerDown, 3, {-2, -5});
  Push(engine::AppEventType::PointerDown, 4, {2, -5});
  m.Frames(1);
  EXPECT_EQ(p1->touchID, 4);
  Push(engine::AppEventType::PointerUp, 3, {-2, -5});
  Push(engine::AppEventType::PointerUp, 4, {2, -5});
  m.Frames(2);

  // Begins in player 2's half and slides down: player 1 never takes it.
  Push(engine::AppEventType::PointerDown, 5, {0, 3});
  m.Frames(1);
  Push(engine::AppEventType::PointerMove, 5, {0, -5});
  m.Frames(5);
  EXPECT_EQ(p1->touchID, -1);
  engine::Vector3 before = p1->transform().Position();
  m.Frames(10);
  EXPECT_EQ(p1->transform().Position(), before) << "no finger claimed: the paddle stays";
}

TEST_F(PaddleTest, AReplayDuringADragPutsThePaddleHome) {
  Push(engine::AppEventType::PointerDown, 6, {0, -5});
  m.Frames(1);
  Push(engine::AppEventType::PointerMove, 6, {2, -2});
  m.Frames(20);
  ASSERT_GT((p1->transform().Position() - p1->firstPos).Magnitude(), 1.0f) << "the drag took the paddle away";
  Push(engine::AppEventType::PointerMove, 6, {-2, -3});
  m.Frames(1);  // the paddle now heads somewhere else, one step at a time

  auto& replay = m.scene().CreateObject("Replay").AddComponent<InStep>();
  replay.task = [&] { m.game().OnReset(); };
  m.Frames(1);
  EXPECT_EQ(replay.task, nullptr) << "the replay ran inside the step";
  EXPECT_EQ(p1->transform().Position().XY(), p1->firstPos.XY()) << "the move asked for before the replay is dropped";
  EXPECT_EQ(p1->rigidbody->Position(), p1->firstPos.XY());
}

TEST_F(PaddleTest, AFingerDraggedOutOfTheBoxLeavesThePaddleOnItsEdge) {
  Push(engine::AppEventType::PointerDown, 9, {0, -5});
  m.Frames(1);
  Push(engine::AppEventType::PointerMove, 9, {20, -4});
  m.Frames(60);
  EXPECT_NEAR(p1->transform().Position().x, p1->boundsMax.x, 1e-3);
  EXPECT_NEAR(p1->transform().Position().y, -4 + p1->offset, 1e-3);

  // Into the corner, the paddle stops on the rounded corner of its bounds.
  Push(engine::AppEventType::PointerMove, 9, {20, 6});
  m.Frames(60);
  engine::Vector2 corner{p1->boundsMax.x - p1->boundsCornerRadius, p1->boundsMax.y - p1->boundsCornerRadius};
  engine::Vector2 at = p1->transform().Position().XY();
  EXPECT_NEAR((at - corner).Magnitude(), p1->boundsCornerRadius, 1e-3);
  EXPECT_GT(at.x, corner.x);
  EXPECT_GT(at.y, corner.y);
}

// How far the puck's edge is inside the classic table's walls or a paddle (negative: clear).
float Overlap(engine::Vector2 puck, float r, std::initializer_list<const BaseMove*> paddles) {
  auto box = [&](engine::Vector2 lo, engine::Vector2 hi) {
    engine::Vector2 d{std::max({lo.x - puck.x, 0.0f, puck.x - hi.x}), std::max({lo.y - puck.y, 0.0f, puck.y - hi.y})};
    return r - d.Magnitude();
  };
  float worst = std::max(std::fabs(puck.x) + r - 5.0f, std::fabs(puck.x) > 1.75f ? std::fabs(puck.y) + r - 8.0f : -1.0f);
  for (float sx : {-1.0f, 1.0f}) {
    for (float sy : {-1.0f, 1.0f}) {
      worst = std::max(worst, box({sx > 0 ? 4.2f : -5.0f, sy > 0 ? 7.2f : -8.0f}, {sx > 0 ? 5.0f : -4.2f, sy > 0 ? 8.0f : -7.2f}));
    }
  }
  for (const BaseMove* p : paddles) worst = std::max(worst, 0.75f + r - (puck - p->transform().Position().XY()).Magnitude());
  return worst;
}

// A paddle held at the limit of its reach, toward a wall, a corner or the other paddle's reach,
// with the puck in the gap: its bounds leave the puck room there, so it is never crushed.
TEST_F(PaddleTest, APaddleDrivenIntoAPinnedPuckNeverCrushesIt) {
  struct Case {
    const char* name;
    engine::Vector2 puck;
    engine::Vector2 from;
    engine::Vector2 to;
  };
  const Case cases[] = {
      {"side wall", {4.5f, -4.0f}, {0.0f, -5.0f}, {20.0f, -5.0f}},
      {"end wall", {-3.0f, -7.5f}, {-3.0f, -5.0f}, {-3.0f, -20.0f}},
      {"corner", {-3.8f, -6.8f}, {-2.0f, -5.0f}, {-20.0f, -20.0f}},
      {"centre line, other paddle at its reach", {0.0f, 0.0f}, {0.0f, -5.0f}, {0.0f, 20.0f}},
  };
  float r = 0.5f * m.ball().firstScale.x;
  m.ball().stuckSeconds = 0.0f;
  m.ball().restSeconds = 0.0f;
  int64_t finger = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m.game().OnReset();
    m.Frames(2);
    // Player 2 stands at the near edge of its reach.
    Push(engine::AppEventType::PointerDown, finger + 1, {0.0f, 3.0f});
    m.Frames(1);
    Push(engine::AppEventType::PointerMove, finger + 1, {0.0f, -20.0f});
    Push(engine::AppEventType::PointerDown, finger, c.from);
    m.Frames(1);
    Push(engine::AppEventType::PointerMove, finger, c.to);
    m.Frames(30);
    m.PlacePuck(c.puck);
    float worst = -1.0f;
    for (int i = 0; i < 60; ++i) {
      m.Frames(1);
      worst = std::max(worst, Overlap(m.ball().transform().Position().XY(), r, {p1, p2}));
    }
    EXPECT_LT(worst, 0.05f);
    Push(engine::AppEventType::PointerUp, finger, c.to);
    Push(engine::AppEventType::PointerUp, finger + 1, {0.0f, -20.0f});
    m.Frames(2);
    finger += 2;
  }
}

// A finger dragged from below a bar to beyond it, out past the paddle's box so that the paddle
// goes at full pace: it never crosses the bar, so it neither passes through a puck beside its way
// nor sends one off at the finger's speed; it slides along the bar and comes round its end when
// there is room past it.
TEST_F(PaddleTest, AFingerBeyondATrapLeavesThePaddleOnItsSideOrTakesItRoundTheEnd) {
  engine::GameObject* trap = engine::Instantiate(*m.app, "traps/SliderHorizontal", nullptr);
  ASSERT_NE(trap, nullptr);
  engine::Destroy(p2->gameObject());
  m.ball().restSeconds = 0.0f;
  struct Case {
    const char* name;
    engine::Vector2 bar;
    engine::Vector2 home;
    engine::Vector2 finger;
    engine::Vector2 puck;
    bool round;
  };
  const Case cases[] = {
      // The bar's area reaches past the box's side: no way round on the right.
      {"beyond a bar that blocks the side", {0.6f, -3.6f}, {3.13f, -5.57f}, {6.0f, -2.84f}, {4.07f, -2.7f}, false},
      {"beyond a bar with room past its end", {-1.5f, -3.6f}, {-1.5f, -5.7f}, {6.0f, -1.45f}, {-4.0f, -1.9f}, true},
  };
  int64_t finger = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    trap->transform().SetPosition({c.bar.x, c.bar.y, 0.0f});
    trap->GetComponentInChildren<TrapMove>()->speed = 0.0f;
    p1->transform().SetPosition({c.home.x, c.home.y, 0});
    p1->rigidbody->SetPosition(c.home);
    m.PlacePuck(c.puck);
    m.Frames(1);
    Push(engine::AppEventType::PointerDown, finger, {c.home.x, c.home.y - p1->offset});
    m.Frames(2);
    Push(engine::AppEventType::PointerMove, finger, {c.finger.x, c.finger.y - p1->offset});
    for (int i = 0; i < 90; ++i) {
      m.Frames(1);
      engine::Vector2 at = p1->transform().Position().XY();
      // Never over the bar, nor nearer to it than the puck's width.
      engine::Vector2 out{std::max(std::fabs(at.x - c.bar.x) - 1.0f, 0.0f), std::max(std::fabs(at.y - c.bar.y) - 0.25f, 0.0f)};
      EXPECT_GT(out.Magnitude(), 0.75f + 0.9f) << "frame " << i << ": " << at.x << ", " << at.y;
    }
    engine::Vector2 at = p1->transform().Position().XY();
    if (c.round) {
      EXPECT_GT(at.y, c.bar.y + 1.9f) << "round the bar's end, up toward the finger";
      EXPECT_GT(at.x, c.bar.x + 1.0f + 1.75f);
    } else {
      EXPECT_LT(at.y, c.bar.y) << "still below the bar";
      EXPECT_LT((m.ball().transform().Position().XY() - c.puck).Magnitude(), 0.05f) << "the puck was never struck";
    }
    Push(engine::AppEventType::PointerUp, finger, {c.finger.x, c.finger.y - p1->offset});
    m.Frames(1);
    ++finger;
  }
}

TEST_F(PaddleTest, AQuickTapBetweenTwoPhysicsStepsStillMovesThePaddle) {
  // At 144 frames per second most frames bring no step. Tap so that the frame of the press, the
  // frame of the release and the frame after both fall between two steps: press and release
  // are read in frames no step follows, and the frame after finds no finger at all.
  m.app->SetTargetFrameRate(144);
  auto fraction = [&] { return m.app->time().interpolation; };
  for (int i = 0; i < 24 && std::fabs(fraction() - 8.0f / 12.0f) > 0.02f; ++i) m.Frames(1);
  ASSERT_NEAR(fraction(), 8.0f / 12.0f, 0.02f);
  engine::Vector3 before = p1->transform().Position();
  Push(engine::AppEventType::PointerDown, 6, {2, -5});
  Push(engine::AppEventType::PointerUp, 6, {2, -5});
  m.Frames(1);
  EXPECT_EQ(p1->touchID, 6) << "pressed";
  for (int i = 0; i < 2; ++i) {
    m.Frames(1);
    ASSERT_EQ(m.app->time().stepsThisFrame, 0) << "frame " << i << " after the press";
  }
  EXPECT_EQ(p1->touchID, -1) << "released";
  EXPECT_EQ(p1->transform().Position(), before) << "no step yet";
  m.Frames(3);
  EXPECT_GT(p1->transform().Position().x, before.x + 0.3f) << "the next step still went toward the tap";
  EXPECT_GT(p1->transform().Position().y, before.y + 0.3f);
  engine::Vector3 after = p1->transform().Position();
  m.Frames(20);
  EXPECT_EQ(p1->transform().Position(), after) << "and then it rests: the tap is over";
}

TEST_F(PaddleTest, NothingMovesWithoutTouchesOrOutsidePlayAndResetGoesHome) {
  Push(engine::AppEventType::PointerDown, 9, {2, -3});
  m.Frames(20);
  EXPECT_NE(p1->transform().Position(), p1->firstPos);
  GameManager::gameState = GameState::None;
  m.Frames(1);  // the move asked for last frame still lands
  engine::Vector3 held = p1->transform().Position();
  Push(engine::AppEventType::PointerMove, 9, {-2, -6});
  m.Frames(20);
  EXPECT_EQ(p1->transform().Position(), held) << "paddles wait while the game is not being played";

  m.game().OnReset();
  m.Frames(1);
  EXPECT_EQ(p1->touchID, -1);
  EXPECT_NEAR(p1->transform().Position().x, p1->firstPos.x, 1e-4);
  EXPECT_NEAR(p1->transform().Position().y, p1->firstPos.y, 1e-4);
}

}  // namespace
