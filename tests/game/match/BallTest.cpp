#include <gtest/gtest.h>

#include <cmath>

#include "engine/assets/SceneLoader.h"
#include "game/match/PaddleKeepOut.h"
#include "game/match/TrapMove.h"
#include "MatchTestSupport.h"
#include "game/match/BaseMove.h"

namespace {

class BallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ball = &m.ball();
    ball->currentLimit = 100.0f;
    m.PlacePuck({0, 0}, {0, 0});
    m.Frames(1);
  }
  gametest::MatchApp m;
  Ball* ball = nullptr;
};

TEST_F(BallTest, OnlyASpeedAboveTheLimitIsBroughtBackToIt) {
  struct Case {
    float speed;
    float after;
  };
  for (const Case& c : {Case{10.0f, 10.0f}, Case{10.5f, 10.5f}, Case{100.0f, 100.0f}, Case{180.0f, 100.0f}}) {
    ball->rigidbody->SetVelocity({c.speed * 0.6f, c.speed * 0.8f});
    ball->rigidbody->SetLinearDrag(0.0f);
    ball->Update();
    EXPECT_NEAR(ball->rigidbody->Velocity().Magnitude(), c.after, 1e-3) << c.speed;
  }
}

TEST_F(BallTest, DragBuildsWhileFastAndDropsOnceSlow) {
  ball->rigidbody->SetVelocity({2, 0});
  ball->rigidbody->SetLinearDrag(5.0f);
  ball->Update();
  EXPECT_EQ(ball->rigidbody->LinearDrag(), ball->slowDrag) << "speed 2 is below the threshold of the root of 5";
  EXPECT_GT(ball->slowDrag, 0.0f) << "a slow puck still slows down, so none coasts for ever";
  ball->rigidbody->SetVelocity({3, 0});
  ball->rigidbody->SetLinearDrag(0.0f);
  ball->Update();
  ball->Update();
  EXPECT_NEAR(ball->rigidbody->LinearDrag(), 2 * ball->dragGrowth / 60.0f, 1e-3) << "a frame at a time";
}

TEST_F(BallTest, AStraightPathGetsANudgeAndAPuckAtRestNone) {
  m.PlacePuck({0, 0}, {3, 0});
  m.Frames(13);
  EXPECT_NE(ball->rigidbody->Velocity().y, 0.0f) << "nudged off the horizontal within 0.2 s";
  m.PlacePuck({0, 0}, {0, 0});
  m.Frames(30);
  EXPECT_EQ(ball->rigidbody->Velocity(), (engine::Vector2{0, 0}));
}

TEST_F(BallTest, AfterAGoalThePuckReturnsOnTheConcedingSideWithAPop) {
  ball->ResetPosition(1);
  m.Frames(1);
  EXPECT_TRUE(Ball::IsParked(ball->transform().Position())) << "off the field at once";
  m.Frames(30);
  EXPECT_NEAR(ball->transform().Position().y, ball->p1Position.y, 1e-3);
  EXPECT_GT(ball->transform().LocalScale().x, ball->firstScale.x + 0.3f) << "popped large, shrinking back";
  m.Frames(20);
  EXPECT_NEAR(ball->transform().LocalScale().x, ball->firstScale.x, 1e-4) << "and settled back";

  ball->ResetPosition(-1);
  m.Frames(32);
  EXPECT_NEAR(ball->transform().Position().y, ball->p2Position.y, 1e-3);
}

}  // namespace

namespace {

TEST(BallStall, APuckThatGetsNowhereDuringPlayGoesToThePlayerOnThatSide) {
  gametest::MatchApp m;
  m.Start(Settings::GameMode::OnePlayer);
  Ball& ball = m.ball();
  // Nobody comes for it: no bot, and no finger on player 1's paddle.
  engine::Destroy(m.game().p2->gameObject());
  m.Frames(1);
  // Jostled in the corner, never at rest: the slow-puck rule stays out of it.
  ball.restSeconds = 0.0f;
  m.PlacePuck({4.5f, 7.5f});
  m.Frames(static_cast<int>(60 * ball.stuckSeconds) - 10);
  EXPECT_GT(ball.transform().Position().x, 4.0f);
  m.Frames(20);
  EXPECT_NEAR(ball.transform().Position().x, ball.p2Position.x, 1e-3);
  EXPECT_NEAR(ball.transform().Position().y, ball.p2Position.y, 1e-3) << "it stopped in the top half";

  // Not while the game is not being played.
  GameManager::gameState = GameState::None;
  m.PlacePuck({4.5f, 7.5f});
  m.Frames(static_cast<int>(60 * ball.stuckSeconds) + 30);
  EXPECT_GT(ball.transform().Position().x, 4.0f);
}

}  // namespace

namespace {

// A puck lying in the strip along the centre line that neither paddle reaches, or crawling
// along slower than any paddle would leave it, is put back in play on its side long before the
// stuck rule (five seconds within a unit of one spot) would notice it.
TEST(BallStall, AStillOrCrawlingPuckIsPutBackInPlayOnItsSide) {
  struct Case {
    const char* name;
    engine::Vector2 at;
    engine::Vector2 velocity;
    bool toPlayer1;
    bool besideATrap = false;
  };
  const Case cases[] = {
      {"at rest on the centre line", {0.0f, 0.0f}, {0.0f, 0.0f}, false},
      {"crawling across player 1's half", {-4.0f, -3.0f}, {0.3f, 0.2f}, true},
      {"gliding along a trap, where paddles keep away", {-0.9f, 4.35f}, {0.8f, 0.02f}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gametest::MatchApp m;
    m.Start(Settings::GameMode::OnePlayer);
    Ball& ball = m.ball();
    engine::Destroy(m.game().p2->gameObject());
    if (c.besideATrap) {
      engine::GameObject* bar = engine::Instantiate(*m.app, "traps/SliderHorizontal", nullptr);
      bar->transform().SetPosition({0.0f, 3.6f, 0.0f});
      bar->GetComponentInChildren<TrapMove>()->speed = 0.0f;
    }
    m.Frames(1);
    m.PlacePuck(c.at, c.velocity);
    m.Frames(static_cast<int>(60 * ball.restSeconds) + 10);
    // Beside a trap the usual spot may lie where paddles keep away; the serve moves off it.
    engine::Vector3 expected = ball.ServeSpot(c.toPlayer1 ? ball.p1Position : ball.p2Position);
    EXPECT_NEAR(ball.transform().Position().x, expected.x, 1e-3);
    EXPECT_NEAR(ball.transform().Position().y, expected.y, 1e-3);
  }
}

}  // namespace

namespace {

// Bounced about by a trap or shadowed by a bot that waits beside it, a puck no paddle touches
// is put back in play on its side, however much it moves.
TEST(BallStall, APuckNoPaddleTouchesIsPutBackInPlayOnItsSide) {
  gametest::MatchApp m;
  m.Start(Settings::GameMode::OnePlayer);
  Ball& ball = m.ball();
  engine::Destroy(m.game().p2->gameObject());
  m.Frames(1);
  // The other rules stay out of it: it keeps moving, and far from one spot.
  ball.stuckSeconds = 0.0f;
  ball.restSeconds = 0.0f;
  ball.slowDrag = 0.0f;
  m.PlacePuck({-4.0f, 4.0f}, {2.0f, 0.1f});
  m.Frames(static_cast<int>(60 * ball.untouchedSeconds) - 20);
  engine::Vector3 late = ball.transform().Position();
  EXPECT_GT(std::fabs(late.x - ball.p2Position.x) + std::fabs(late.y - ball.p2Position.y), 0.5f) << "not yet";
  m.Frames(40);
  EXPECT_NEAR(ball.transform().Position().x, ball.p2Position.x, 1e-3);
  EXPECT_NEAR(ball.transform().Position().y, ball.p2Position.y, 1e-3);

  // A paddle's touch starts the count again.
  BaseMove& paddle = *m.game().p1;
  m.PlacePuck({-4.0f, -3.0f}, {2.0f, 0.0f});
  paddle.transform().SetPosition({3.0f, -3.0f, 0.0f});
  paddle.rigidbody->SetPosition({3.0f, -3.0f});
  m.Frames(static_cast<int>(60 * ball.untouchedSeconds) - 20);
  m.Frames(40);
  engine::Vector3 after = ball.transform().Position();
  EXPECT_GT(std::fabs(after.x - ball.p1Position.x) + std::fabs(after.y - ball.p1Position.y), 0.5f)
      << "it met the paddle on the way, so it is still in play";
}

}  // namespace

namespace {

// A bar spinning over the centre covers the usual serving spots, where no paddle may go: the
// puck is served a little further back, where its owner's paddle reaches it.
TEST(BallServe, APuckServedUnderASpinningBarGoesWhereAPaddleReachesIt) {
  gametest::MatchApp m;
  m.Start(Settings::GameMode::OnePlayer);
  engine::GameObject* bar = engine::Instantiate(*m.app, "traps/SpinningBar", nullptr);
  ASSERT_NE(bar, nullptr);
  bar->transform().SetPosition({0, 0, 0});
  auto* keepOut = bar->GetComponent<PaddleKeepOut>();
  ASSERT_NE(keepOut, nullptr);
  engine::Destroy(m.game().p2->gameObject());
  Ball& ball = m.ball();
  for (int direction : {1, -1}) {
    SCOPED_TRACE(direction > 0 ? "after a goal against player 1" : "after a goal against player 2");
    ball.ResetPosition(direction);
    m.Frames(32);
    engine::Vector3 at = ball.transform().Position();
    engine::Vector3 usual = direction > 0 ? ball.p1Position : ball.p2Position;
    EXPECT_NEAR(at.x, usual.x, 1e-3);
    EXPECT_GT(std::fabs(at.y), std::fabs(usual.y)) << "further back than the usual spot";
    EXPECT_LT(std::fabs(at.y), 6.0f) << "still well in the half";
    // A paddle at the edge of the bar's area, straight behind the puck, reaches well into it.
    engine::Vector2 behind{0.0f, at.y};
    while (keepOut->Near(behind, 0.75f + keepOut->room)) behind.y += direction > 0 ? -0.01f : 0.01f;
    EXPECT_LT(std::fabs(behind.y - at.y), 0.75f + 0.45f - 0.5f) << "the paddle's reach into the puck";
  }
}

}  // namespace
