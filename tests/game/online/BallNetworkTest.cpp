// The online puck and the goal zones: the host simulates and decides, the client shows.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "OnlineTestSupport.h"
#include "engine/object/Transform.h"
#include "game/core/GameResource.h"
#include "game/match/BallCollision.h"
#include "game/online/JoystickCollisionNetwork.h"

namespace {

using engine::Vector2;
using onlinetest::Frames;
using onlinetest::Until;

// The match starts with the host up and its puck already made. The client takes part once a test
// calls Join, so tests of pure simulation leave that call out and step the host alone.
class OnlinePuckTest : public ::testing::Test, protected onlinetest::Match {
 protected:
  void Throw(Vector2 velocity) {
    host.app->MakeCurrent();
    BallNetwork* puck = host.Puck();
    puck->rigidbody->SetVelocity(velocity);
  }
};

// Two things are checked here: which peer owns the simulation, and what happens when a puck is
// made twice. The collider is on at the host and off at the client, so the client's copy cannot
// take part in collisions there. A separate BallCollision object targets that copy on the client,
// and it has to disappear together with the puck it targets.
TEST_F(OnlinePuckTest, TheHostMakesOnePuckTheClientOnlyShowsItAndASecondMakingReplacesTheFirst) {
  ASSERT_EQ(host.Pucks().size(), 1u);
  ASSERT_TRUE(Join());
  ASSERT_TRUE(Until({&host, &client}, [&] { return client.Pucks().size() == 1; }));
  BallNetwork* mine = host.Puck();
  BallNetwork* shown = client.Puck();
  EXPECT_TRUE(mine->GetComponent<engine::Collider2D>()->Enabled());
  EXPECT_FALSE(shown->GetComponent<engine::Collider2D>()->Enabled());
  // The client's follower stands where its puck is; the host has none.
  ASSERT_EQ(client.scene().FindObjectsOfType<BallCollision>().size(), 1u);
  EXPECT_TRUE(host.scene().FindObjectsOfType<BallCollision>().empty());
  EXPECT_EQ(client.scene().FindObjectsOfType<BallCollision>()[0]->target.Get(), &shown->transform());

  // Both apps live in this one process, so the host's is made current before its manager is called
  // directly.
  host.app->MakeCurrent();
  host.manager->GenBall();
  // Both counts are already 1 before the swap, so counts alone would hold at once with the old
  // puck still there. The pointer test makes the wait last until the new puck is in place. From
  // here on `mine` is just compared, never dereferenced, because its puck is being replaced.
  ASSERT_TRUE(Until({&host, &client}, [&] {
    return host.Pucks().size() == 1 && client.Pucks().size() == 1 && host.Puck() != mine;
  }));
  // A few more frames give a late duplicate or a leftover follower the chance to show up before
  // the counts are taken again.
  Frames({&host, &client}, 5);
  EXPECT_EQ(host.Pucks().size(), 1u);
  EXPECT_EQ(client.Pucks().size(), 1u);
  EXPECT_EQ(client.scene().FindObjectsOfType<BallCollision>().size(), 1u) << "the old follower went with its puck";
  EXPECT_EQ(client.net.MalformedMessages(), 0u);
}

struct SpeedCase {
  const char* name;
  Vector2 velocity;
  float speedAfter;
};
void PrintTo(const SpeedCase& c, std::ostream* os) { *os << c.name; }

class OnlinePuckSpeed : public ::testing::TestWithParam<SpeedCase>, protected onlinetest::Match {};

TEST_P(OnlinePuckSpeed, APuckOverTheLimitIsBroughtBackToItAndASlowerOneIsLeftAlone) {
  BallNetwork* puck = host.Puck();
  ASSERT_NE(puck, nullptr);
  // The cases below are worked out for a limit of 100. Should that value change, the test stops
  // here instead of failing on numbers that no longer fit.
  ASSERT_FLOAT_EQ(puck->currentLimit, 100.0f);
  puck->rigidbody->SetVelocity(GetParam().velocity);
  Frames({&host}, 1);
  const Vector2 v = puck->rigidbody->Velocity();
  // For (90, 120) the speed is 150, so the puck is scaled by 100/150 to (60, 80), which has a
  // speed of 100.
  EXPECT_NEAR(v.Magnitude(), GetParam().speedAfter, 1e-3f);
  // The cross product of the velocities before and after is zero when they lie on one line. For
  // the case over the limit it is 60 * 120 - 80 * 90 = 0.
  EXPECT_NEAR(v.x * GetParam().velocity.y - v.y * GetParam().velocity.x, 0.0f, 1e-3f) << "the direction stays";
}

// Each velocity is a multiple of (3, 4), so its speed is the same multiple of 5 and easy to check:
// (6.3, 8.4) gives 10.5 and (60, 80) gives exactly 100, the edge that must stay untouched.
INSTANTIATE_TEST_SUITE_P(Limit, OnlinePuckSpeed,
                         ::testing::Values(SpeedCase{"AboveTenIsLeftAlone", {6.3f, 8.4f}, 10.5f},
                                           SpeedCase{"AtTheLimitIsLeftAlone", {60.0f, 80.0f}, 100.0f},
                                           SpeedCase{"AboveTheLimitGoesToIt", {90.0f, 120.0f}, 100.0f},
                                           SpeedCase{"SlowIsLeftAlone", {0.6f, 0.8f}, 1.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

// The puck's speed is compared with the square root of 5, about 2.24. Above it the drag rises by
// dragGrowth * dt each frame; below it the drag goes straight to zero.
TEST_F(OnlinePuckTest, DragGrowsWhileThePuckIsFastAndIsNoneOnceItIsSlow) {
  BallNetwork* puck = host.Puck();
  ASSERT_GT(puck->dragGrowth, 0.0f);
  // The frame time may still be zero at this point, and the expected growth would then be zero
  // too, so a frame of 1/60 s stands in for it.
  const float dt = host.app->time().deltaTime > 0.0f ? host.app->time().deltaTime : 1.0f / 60.0f;
  // Slow: whatever drag it had is dropped.
  puck->rigidbody->SetLinearDrag(5.0f);
  // Speed 2, whose square 4 is under 5, so the drag of 5 set above must be gone after one frame.
  puck->rigidbody->SetVelocity({1.2f, 1.6f});
  Frames({&host}, 1);
  EXPECT_FLOAT_EQ(puck->rigidbody->LinearDrag(), 0.0f);
  // Speed 3 is over the square root of 5.
  puck->rigidbody->SetVelocity({1.8f, 2.4f});
  Frames({&host}, 1);
  // The previous step left the drag at zero, so this is the growth of one single frame. The next
  // check expects twice as much, which shows that the drag adds up instead of being set anew.
  EXPECT_NEAR(puck->rigidbody->LinearDrag(), puck->dragGrowth * dt, 1e-3f);
  Frames({&host}, 1);
  EXPECT_NEAR(puck->rigidbody->LinearDrag(), 2.0f * puck->dragGrowth * dt, 1e-3f);
  // The drag brings it down, and then there is none.
  EXPECT_TRUE(Until({&host}, [&] { return puck->rigidbody->LinearDrag() == 0.0f; }, 120));
  // The drag drops to zero when the squared speed is no longer over 5, so the puck must be found
  // at or under that value.
  EXPECT_LE(puck->rigidbody->Velocity().SqrMagnitude(), 5.0f);
}

TEST_F(OnlinePuckTest, APuckRunningAlongAnAxisIsKickedOffItAndOneAtRestIsNot) {
  BallNetwork* puck = host.Puck();
  // Half a second at rest: a puck with no speed also has a zero y component, yet it must not be
  // taken for one stuck on an axis.
  Frames({&host}, 30);
  EXPECT_EQ(puck->rigidbody->Velocity(), (Vector2{0.0f, 0.0f}));
  puck->rigidbody->SetVelocity({1.5f, 0.0f});
  // Within a fifth of a second, frames of 1/60 s.
  EXPECT_TRUE(Until({&host}, [&] { return puck->rigidbody->Velocity().y != 0.0f; }, 13));
}

// This follows one goal from end to end: the score drops on the host, the effects play, the puck
// is parked, the client catches up, and the puck is served with a short change of scale. The order
// matters, since several of these states last just a few frames.
TEST_F(OnlinePuckTest, APuckInASeatsZoneCostsThatSeatAPointOnBothPeersAndIsServedAtItsSpotAfterAPause) {
  ASSERT_TRUE(Join());
  ASSERT_TRUE(Until({&host, &client}, [&] { return client.Pucks().size() == 1; }));
  host.app->MakeCurrent();
  BallNetwork* puck = host.Puck();
  // Taken before the goal, because the scale is larger for a while after the serve.
  const float normal = puck->firstScale.x;
  engine::GameObject& zone = host.manager->centerCollisions[0]->gameObject();
  puck->rigidbody->SetPosition(zone.transform().Position().XY());
  // The client is not stepped here, so the score has to drop from 7 to 6 by the host's own work.
  ASSERT_TRUE(Until({&host}, [&] { return host.Seat(0)->Score() == 6; }, 5));
  EXPECT_EQ(host.Seat(1)->Score(), 7);
  EXPECT_TRUE(host.manager->centerCollisions[0]->particle->IsAlive()) << "the goal's effects play";
  EXPECT_FALSE(host.manager->centerCollisions[1]->particle->IsAlive());
  EXPECT_GT(puck->transform().Position().y, 1000.0f) << "parked off the table";

  ASSERT_TRUE(Until({&host, &client}, [&] { return client.Seat(0)->Score() == 6; }));
  EXPECT_TRUE(client.manager->centerCollisions[0]->particle->IsAlive());
  // Seat 0 has gone from 7 to 6, and its label reads 1: the point lost, not the six left.
  EXPECT_EQ(client.Label(0), "1");

  const Vector2 serve = onlinetest::kSeat0.ballPoint;
  // The puck comes back from its parking place, over 1000 units up, to the serve point of the seat
  // that lost the point.
  ASSERT_TRUE(Until({&host, &client}, [&] { return Vector2::Distance(puck->transform().Position().XY(), serve) < 1e-4f; }, 60));
  EXPECT_EQ(puck->rigidbody->Velocity(), (Vector2{0.0f, 0.0f}));
  // This must be read right after the serve. The scale settles within the 25 frames that follow,
  // so a later look would find it normal again.
  EXPECT_GT(puck->transform().LocalScale().x, normal) << "it pops in";
  Frames({&host}, 25);
  EXPECT_NEAR(puck->transform().LocalScale().x, normal, 1e-4f);
  // One goal: the zone does not take the served puck for another.
  EXPECT_EQ(host.Seat(0)->Score(), 6);
  // The client's position arrives over the network after the host's, so it is waited for and
  // compared less strictly.
  EXPECT_TRUE(Until({&host, &client}, [&] { return Vector2::Distance(client.Puck()->transform().Position().XY(), serve) < 1e-3f; }));
}

TEST_F(OnlinePuckTest, OnlyThePuckScoresAndOnlyOnTheHost) {
  ASSERT_TRUE(Join());
  ASSERT_TRUE(Until({&host, &client}, [&] { return client.Pucks().size() == 1; }));
  // Something else in the zone is no goal.
  host.app->MakeCurrent();
  engine::GameObject& stray = host.scene().CreateObject("Stray");
  // Without gravity the stray stays in the zone for the whole 20 frames instead of falling out of
  // it.
  stray.AddComponent<engine::Rigidbody2D>().SetGravityScale(0.0f);
  stray.AddComponent<engine::CircleCollider2D>();
  stray.GetComponent<engine::Rigidbody2D>()->SetPosition(host.manager->centerCollisions[0]->gameObject().transform().Position().XY());
  // The client's follower, tagged as the puck, in the client's zone is no goal either.
  client.app->MakeCurrent();
  BallCollision* follower = client.scene().FindObjectsOfType<BallCollision>().at(0);
  // With its target cleared the follower is no longer tied to the puck and can be left in the
  // zone.
  follower->target.Reset();
  follower->rigidbody->SetPosition(client.manager->centerCollisions[1]->gameObject().transform().Position().XY());
  Frames({&host, &client}, 20);
  // A wrongly counted goal on either peer would show as a 6 here.
  for (onlinetest::OnlinePeer* peer : {&host, &client}) {
    EXPECT_EQ(peer->Seat(0)->Score(), 7);
    EXPECT_EQ(peer->Seat(1)->Score(), 7);
  }
}

}  // namespace

namespace {

// The burst of a strike on a paddle, on the host where the puck itself touches it.
class OnlinePaddleHit : public ::testing::Test, protected onlinetest::Match {
 protected:
  // Builds a paddle by hand, without a player behind it. The body is kinematic, so a strike does
  // not push it away. The scene owns the object, and the host's app stays current after the call.
  engine::GameObject& Paddle(Vector2 at) {
    host.app->MakeCurrent();
    engine::GameObject& paddle = host.scene().CreateObject("Struck");
    paddle.transform().SetPosition({at.x, at.y, 0.0f});
    paddle.AddComponent<engine::Rigidbody2D>().SetBodyType(engine::RigidbodyType2D::Kinematic);
    paddle.AddComponent<engine::CircleCollider2D>().SetRadius(0.75f);
    paddle.AddComponent<JoystickCollisionNetwork>();
    return paddle;
  }
  // Picks the particle systems whose direct parent is named "HitBurst". Systems without a parent
  // are passed over, so other effects in the scene, such as those of the goal zones, do not count
  // as a strike unless they hang under that name.
  std::vector<engine::ParticleSystem*> Bursts() {
    std::vector<engine::ParticleSystem*> out;
    for (engine::ParticleSystem* p : host.scene().FindObjectsOfType<engine::ParticleSystem>()) {
      engine::GameObject* root = p->gameObject().ParentObject();
      if (root != nullptr && root->Name() == "HitBurst") out.push_back(p);
    }
    return out;
  }
};

TEST_F(OnlinePaddleHit, ThePuckStrikingAPaddleBurstsInTheFirstPaddlesColourWhateverIsWorn) {
  const std::vector<JoystickData>& skins = GameResource::Instance()->joystickDatas;
  ASSERT_GE(skins.size(), 2u);
  // With equal colours the test could not tell the first paddle's colour from that of the one
  // worn.
  ASSERT_NE(skins[0].color, skins[1].color);
  skins[1].Use();
  Paddle({0.0f, 3.0f});
  host.Puck()->rigidbody->SetVelocity({0.0f, 8.0f});
  ASSERT_TRUE(Until({&host}, [&] { return !Bursts().empty(); }, 120));
  EXPECT_EQ(Bursts()[0]->startColor, skins[0].color);
}

// The stone flies the same way as the puck does in the test above. Its centre starts 2 units below
// the paddle's, which takes at most a quarter of a second at speed 8, so 60 frames are plenty. Its
// loss of speed proves the contact; without that check, a stone that missed would pass as well.
TEST_F(OnlinePaddleHit, SomethingElseStrikingAPaddleMakesNoBurst) {
  Paddle({0.0f, 3.0f});
  engine::GameObject& stone = host.scene().CreateObject("Stone");
  stone.transform().SetPosition({0.0f, 1.0f, 0.0f});
  auto& body = stone.AddComponent<engine::Rigidbody2D>();
  body.SetGravityScale(0.0f);
  stone.AddComponent<engine::CircleCollider2D>();
  body.SetVelocity({0.0f, 8.0f});
  Frames({&host}, 60);
  EXPECT_LT(body.Velocity().y, 8.0f) << "it did strike the paddle";
  EXPECT_TRUE(Bursts().empty());
}

}  // namespace
