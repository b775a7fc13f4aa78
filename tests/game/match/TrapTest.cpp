#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/assets/SceneLoader.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Collider2D.h"
#include "game/match/BaseMove.h"
#include "game/match/TrapHole.h"
#include "game/match/TrapMove.h"
#include "game/match/TrapRotation.h"
#include "MatchTestSupport.h"

namespace {

TEST(Traps, AHolePairSendsThePuckAcrossOnceAndOnlyTheEntryHolePulses) {
  gametest::MatchApp m;
  m.Start(Settings::GameMode::OnePlayer);
  engine::GameObject* pair = engine::Instantiate(*m.app, "traps/TeleportPair", nullptr);
  ASSERT_NE(pair, nullptr);
  pair->transform().SetPosition({0, -3, 0});
  auto* a = pair->transform().Find("HoleA")->gameObject().GetComponent<TrapHole>();
  auto* b = pair->transform().Find("HoleB")->gameObject().GetComponent<TrapHole>();
  m.Frames(1);
  // Into hole A (left), heading right and a little up.
  m.PlacePuck({-4.1f, -3}, {3, 0.3f});
  engine::Vector2 before = m.ball().rigidbody->Velocity();
  m.Frames(10);
  EXPECT_GT(m.ball().transform().Position().x, 2.0f) << "it came out of hole B";
  EXPECT_TRUE(b->disable) << "while it crosses the arrival hole";
  EXPECT_NEAR(m.ball().rigidbody->Velocity().x / m.ball().rigidbody->Velocity().Magnitude(),
              before.x / before.Magnitude(), 0.05) << "keeping its heading";
  // Until it has left hole B (and before the wall sends it back).
  for (int i = 0; i < 200 && m.ball().transform().Position().x < 3.0f + 0.96f; ++i) m.Frames(1);
  m.Frames(1);
  EXPECT_FALSE(a->disable);
  EXPECT_FALSE(b->disable);
  EXPECT_NEAR(b->transform().LocalScale().x, b->firstScale.x, 1e-4) << "the arrival hole does not pulse";
}

TEST(Traps, ASliderTurnsBackAtAWallAndStandsStillOutsidePlay) {
  gametest::MatchApp m;
  m.Start(Settings::GameMode::OnePlayer);
  engine::GameObject* slider = engine::Instantiate(*m.app, "traps/SliderHorizontal", nullptr);
  auto* move = slider->transform().Find("Bar")->gameObject().GetComponent<TrapMove>();
  slider->transform().SetPosition({0, 3.6f, 0});
  float maxX = -100, minX = 100;
  bool turnedRight = false;
  for (int i = 0; i < 600; ++i) {
    m.Frames(1);
    float x = move->transform().Position().x;
    maxX = std::max(maxX, x);
    minX = std::min(minX, x);
    if (move->r == -1) turnedRight = true;
  }
  EXPECT_TRUE(turnedRight);
  EXPECT_LT(maxX, 5.0f - 1.0f) << "turned before touching the right wall";
  EXPECT_GT(minX, -5.0f + 1.0f);
  EXPECT_GT(maxX - minX, 4.0f) << "it travels the lane";

  GameManager::gameState = GameState::None;
  engine::Vector3 held = move->transform().Position();
  m.Frames(30);
  EXPECT_EQ(move->transform().Position(), held);
  GameManager::gameState = GameState::Playing;
  m.app->SetTimeScale(0);
  m.Frames(30);
  EXPECT_EQ(move->transform().Position(), held) << "paused";
  m.app->SetTimeScale(1);
}

TEST(Traps, ASliderCarryingAPuckToTheWallTurnsBeforeItCrushesIt) {
  gametest::MatchApp m;
  m.Start(Settings::GameMode::OnePlayer);
  engine::GameObject* slider = engine::Instantiate(*m.app, "traps/SliderHorizontal", nullptr);
  auto* move = slider->transform().Find("Bar")->gameObject().GetComponent<TrapMove>();
  slider->transform().SetPosition({0, 3.6f, 0});
  m.Frames(1);
  // A puck-sized disc as sluggish as the puck gets once its drag has built up, so it rides the
  // bar's end all the way to the wall instead of bouncing off.
  const float wall = 5.0f, radius = 0.45f;
  engine::GameObject& disc = m.scene().CreateObject("slow puck");
  disc.SetLayer(m.ball().gameObject().Layer());
  disc.transform().SetPosition({move->transform().Position().x + 1.0f + radius + 0.02f, 3.55f, 0});
  auto& body = disc.AddComponent<engine::Rigidbody2D>();
  body.SetGravityScale(0.0f);
  body.SetLinearDrag(60.0f);
  body.SetBullet(true);
  disc.AddComponent<engine::CircleCollider2D>().SetRadius(radius);
  bool turned = false;
  float furthest = 0.0f;
  for (int i = 0; i < 150; ++i) {
    m.Frames(1);
    turned = turned || move->r == -1;
    furthest = std::max(furthest, disc.transform().Position().x);
  }
  EXPECT_TRUE(turned);
  EXPECT_GT(furthest, wall - radius - 0.2f) << "it was carried to the wall";
  // Moving through its body, a bar that came nearer the wall than the puck is wide would crush
  // the puck into the wall and out the far side.
  EXPECT_LT(furthest, wall - radius + 0.05f) << "the puck stayed on the table";
}

// The side slider runs the length of the table, across the lanes of the end sliders: they turn
// back at each other as at a wall, so no puck is ever caught between two bars.
TEST(Traps, SlidersWhoseLanesCrossTurnBackBeforeTheyMeet) {
  gametest::MatchApp m;
  m.Start(Settings::GameMode::OnePlayer);
  engine::GameObject* across = engine::Instantiate(*m.app, "traps/SliderHorizontal", nullptr);
  engine::GameObject* along = engine::Instantiate(*m.app, "traps/SliderVertical", nullptr);
  ASSERT_NE(across, nullptr);
  ASSERT_NE(along, nullptr);
  across->transform().SetPosition({1.0f, 3.6f, 0});
  along->transform().SetPosition({0, 0, 0});
  auto* a = across->GetComponentInChildren<engine::BoxCollider2D>();
  auto* b = along->GetComponentInChildren<engine::BoxCollider2D>();
  float nearest = 100.0f;
  for (int i = 0; i < 1200; ++i) {
    m.Frames(1);
    // Bar ends against the other's side: the horizontal bar spans x, the vertical one y.
    engine::Vector2 pa = a->transform().Position().XY();
    engine::Vector2 pb = b->transform().Position().XY();
    float gapX = std::fabs(pa.x - pb.x) - 1.0f - 0.25f;
    float gapY = std::fabs(pa.y - pb.y) - 0.25f - 1.0f;
    nearest = std::min(nearest, std::max(gapX, gapY));
  }
  EXPECT_GT(nearest, 0.9f) << "the puck's width is always left between the bars";
}

TEST(Traps, ASpinningBarKeepsTurningWhateverTheState) {
  gametest::MatchApp m;
  engine::GameObject* bar = engine::Instantiate(*m.app, "traps/SpinningBar", nullptr);
  auto* spin = bar->GetComponent<TrapRotation>();
  m.Frames(2);
  float before = spin->rigidbody->Rotation();
  GameManager::gameState = GameState::None;
  m.Frames(60);
  // A second of steps at its authored speed, match or no match.
  EXPECT_NEAR(spin->rigidbody->Rotation() - before, spin->speed * 1.0f, 0.5f);
}

// Paddles and traps are both moved bodies and never push each other: whichever comes at the
// other, the paddle gives way so that the puck always fits between them.
TEST(Traps, APaddleGivesWayToATrapAndLeavesThePuckRoom) {
  struct Case {
    const char* name;
    const char* trap;
    engine::Vector2 trapAt;
    engine::Vector2 paddleAt;
  };
  const Case cases[] = {
      {"a slider coming at a still paddle", "traps/SliderHorizontal", {-2.0f, -3.6f}, {1.5f, -3.6f}},
      {"a paddle beside a spinning bar", "traps/SpinningBar", {0.0f, 0.0f}, {0.0f, -1.3f}},
      {"a vertical slider coming at a still paddle", "traps/SliderVertical", {0.0f, -5.0f}, {3.0f, -2.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gametest::MatchApp m;
    m.Start(Settings::GameMode::OnePlayer);
    engine::Destroy(m.game().p2->gameObject());
    engine::GameObject* trap = engine::Instantiate(*m.app, c.trap, nullptr);
    ASSERT_NE(trap, nullptr);
    trap->transform().SetPosition({c.trapAt.x, c.trapAt.y, 0});
    BaseMove& paddle = *m.game().p1;
    paddle.transform().SetPosition({c.paddleAt.x, c.paddleAt.y, 0});
    paddle.rigidbody->SetPosition(c.paddleAt);
    m.PlacePuck({0.0f, -7.0f});
    auto* bar = trap->GetComponentInChildren<engine::BoxCollider2D>();
    ASSERT_NE(bar, nullptr);
    bool spinning = trap->GetComponentInChildren<TrapRotation>() != nullptr;
    float narrowest = 100.0f;
    for (int i = 0; i < 120; ++i) {
      m.Frames(1);
      engine::Vector3 scale = bar->transform().LossyScale();
      engine::Vector2 half{0.5f * bar->Size().x * scale.x, 0.5f * bar->Size().y * scale.y};
      engine::Vector2 w = paddle.transform().Position().XY() - bar->transform().Position().XY();
      float a = bar->transform().EulerAngles().z * engine::Mathf::Deg2Rad;
      engine::Vector2 q{std::cos(a) * w.x + std::sin(a) * w.y, -std::sin(a) * w.x + std::cos(a) * w.y};
      // To the bar itself, or to the whole circle a spinning one sweeps.
      float gap = spinning ? q.Magnitude() - half.Magnitude()
                           : engine::Vector2{std::max(std::fabs(q.x) - half.x, 0.0f), std::max(std::fabs(q.y) - half.y, 0.0f)}.Magnitude();
      narrowest = std::min(narrowest, gap - 0.75f);
    }
    EXPECT_GE(narrowest, 2.0f * 0.45f) << "the room left between the paddle's edge and the trap";
  }
}

// A trap's way of moving the puck must not put it inside anything.
TEST(Traps, AHoleCoveredByAPaddleAndACentreUnderASpinningBarAreNotWhereThePuckGoes) {
  gametest::MatchApp m;
  m.Start(Settings::GameMode::OnePlayer);
  engine::Destroy(m.game().p2->gameObject());
  engine::GameObject* pair = engine::Instantiate(*m.app, "traps/TeleportPair", nullptr);
  pair->transform().SetPosition({0, -3, 0});
  BaseMove& paddle = *m.game().p1;
  paddle.transform().SetPosition({3, -3, 0});
  paddle.rigidbody->SetPosition({3, -3});
  m.Frames(1);
  m.PlacePuck({-4.1f, -3}, {3, 0.3f});
  m.Frames(10);
  EXPECT_LT(m.ball().transform().Position().x, 0.0f) << "the far hole is under the paddle: the puck stays this side";

  engine::GameObject* bar = engine::Instantiate(*m.app, "traps/SpinningBar", nullptr);
  bar->transform().SetPosition({0, 0, 0});
  m.Frames(1);
  m.game().OnReset();
  m.Frames(1);
  EXPECT_NEAR(m.ball().transform().Position().y, m.ball().ServeSpot(m.ball().p1Position).y, 1e-3) << "the serve moves off the centre spot";
  EXPECT_LT(m.ball().transform().Position().y, -2.0f) << "into player 1's half";
}

}  // namespace
