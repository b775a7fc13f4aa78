// The online paddle between a host and a client in one process, each its own headless game,
// connected directly on loopback.
#include <gtest/gtest.h>

#include <ostream>

#include <any>
#include <cmath>
#include <optional>
#include <vector>

#include "OnlineTestSupport.h"
#include "engine/log/Log.h"
#include "game/core/EventKey.h"
#include "net/Wire.h"

namespace {

using engine::Vector2;
using onlinetest::Frames;
using onlinetest::kSeat0;
using onlinetest::kSeat1;
using onlinetest::Until;

// A point that went from world to screen and back may be off by rounding.
bool Near(Vector2 a, Vector2 b, float tolerance = 1e-4f) { return Vector2::Distance(a, b) <= tolerance; }

class PlayerControlNetworkTest : public ::testing::Test, protected onlinetest::Match {};

// ---- what the host makes of a move

struct ClampCase {
  const char* name;
  Vector2 asked;
  Vector2 target;
};
void PrintTo(const ClampCase& c, std::ostream* os) { *os << c.name; }

class PlayerControlNetworkClamp : public ::testing::TestWithParam<ClampCase>, protected onlinetest::Match {};

TEST_P(PlayerControlNetworkClamp, AMoveIsHeldInsideTheSeatsBoxAxisByAxis) {
  PlayerControlNetwork* mine = host.Seat(0);
  ASSERT_NE(mine, nullptr);
  ASSERT_EQ(mine->min, kSeat0.min);
  ASSERT_EQ(mine->max, kSeat0.max);
  mine->SetTargetMoveServerRpc(GetParam().asked);
  EXPECT_EQ(mine->MoveTarget(), GetParam().target);
}

INSTANTIATE_TEST_SUITE_P(Box, PlayerControlNetworkClamp,
                         ::testing::Values(ClampCase{"PastTheCornerBelowRight", {5.0f, -6.0f}, {2.0f, -4.0f}},
                                           ClampCase{"AboveTheBox", {1.0f, 3.0f}, {1.0f, 0.0f}},
                                           ClampCase{"LeftOfTheBox", {-3.0f, -1.0f}, {-2.0f, -1.0f}},
                                           ClampCase{"Inside", {1.5f, -3.5f}, {1.5f, -3.5f}},
                                           ClampCase{"OnTheEdge", {2.0f, 0.0f}, {2.0f, 0.0f}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerControlNetworkTest, EachPaddleStartsOnItsHomePointAlthoughThatLiesOutsideItsBox) {
  // The host's own paddle is placed while the host starts, before any frame.
  PlayerControlNetwork* hostPaddle = host.Seat(0);
  ASSERT_NE(hostPaddle, nullptr);
  EXPECT_EQ(hostPaddle->MoveTarget(), kSeat0.currentPoint);
  EXPECT_EQ(hostPaddle->rigidbody->Position(), kSeat0.currentPoint);

  ASSERT_TRUE(Join());
  // The client's paddle asked for its home point over the wire; the host put it there at once.
  PlayerControlNetwork* guestOnHost = host.Seat(1);
  ASSERT_TRUE(Until({&host, &client}, [&] { return guestOnHost->MoveTarget() == kSeat1.currentPoint; }));
  EXPECT_EQ(guestOnHost->rigidbody->Position(), kSeat1.currentPoint);
  EXPECT_FALSE(guestOnHost->IsOwner());
  ASSERT_TRUE(Until({&host, &client}, [&] { return client.Seat(1)->MoveTarget() == kSeat1.currentPoint; }));
  EXPECT_TRUE(client.Seat(1)->IsOwner());
  EXPECT_EQ(client.Seat(0)->MoveTarget(), kSeat0.currentPoint);
  // No lobby: the paddles have no names.
  EXPECT_EQ(client.Seat(0)->Name(), "");
}

// ---- the owner's finger

struct SteerCase {
  const char* name;
  bool withRival;
  std::int32_t score;
  bool fingerDown;
  bool steers;
};
void PrintTo(const SteerCase& c, std::ostream* os) { *os << c.name; }

class PlayerControlNetworkSteer : public ::testing::TestWithParam<SteerCase>, protected onlinetest::Match {};

TEST_P(PlayerControlNetworkSteer, TheOwnerSteersOnlyWithTheFingerDownARivalInAndGoalsLeft) {
  const SteerCase& c = GetParam();
  // Alone, the host steers its own paddle; with a rival, the client steers over the wire.
  onlinetest::OnlinePeer& owner = c.withRival ? client : host;
  const std::size_t seat = c.withRival ? 1 : 0;
  const PositionData& box = c.withRival ? kSeat1 : kSeat0;
  if (c.withRival) {
    ASSERT_TRUE(Join());
  }
  PlayerControlNetwork* onHost = host.Seat(seat);
  ASSERT_NE(onHost, nullptr);
  host.app->MakeCurrent();
  onHost->SetScore(c.score);
  ASSERT_TRUE(Until({&host, &client}, [&] { return owner.Seat(seat)->Score() == c.score; }));
  ASSERT_TRUE(Until({&host, &client}, [&] { return owner.Seat(seat)->MoveTarget() == box.currentPoint; }));

  const Vector2 finger{1.0f, (box.min.y + box.max.y) / 2.0f};
  const Vector2 later{-1.0f, finger.y};
  if (c.fingerDown) owner.Pointer(engine::AppEventType::PointerDown, finger);
  const bool followed = Until({&host, &client}, [&] { return Near(onHost->MoveTarget(), finger); }, 200);
  EXPECT_EQ(followed, c.steers);
  if (c.steers) {
    // A held finger keeps steering frame by frame, and the paddle on the owner's side follows.
    owner.Pointer(engine::AppEventType::PointerMove, later);
    EXPECT_TRUE(Until({&host, &client}, [&] { return Near(owner.Seat(seat)->rigidbody->Position(), later); }));
    EXPECT_TRUE(Near(onHost->MoveTarget(), later));
  } else {
    EXPECT_EQ(onHost->MoveTarget(), box.currentPoint);
    EXPECT_EQ(owner.Seat(seat)->rigidbody->Position(), box.currentPoint);
  }
}

INSTANTIATE_TEST_SUITE_P(Finger, PlayerControlNetworkSteer,
                         ::testing::Values(SteerCase{"Playing", true, 7, true, true},
                                           SteerCase{"Alone", false, 7, true, false},
                                           SteerCase{"NoGoalsLeft", true, 0, true, false},
                                           SteerCase{"FingerUp", true, 7, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- following the target

struct StepCase {
  const char* name;
  float stepsAway;  // how far the target is, in steps of followSpeed x physics step
  float stepsMoved;  // how far the paddle gets in one frame
};
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class PlayerControlNetworkFollow : public ::testing::TestWithParam<StepCase>, protected onlinetest::Match {};

TEST_P(PlayerControlNetworkFollow, EachFrameThePaddleGoesOnePhysicsStepsWorthTowardItsTarget) {
  // Two physics steps a frame: a pace taken from the frame would go twice as far.
  host.app->SetFixedDeltaTime(1.0 / 120.0);
  PlayerControlNetwork* paddle = host.Seat(0);
  ASSERT_NE(paddle, nullptr);
  paddle->followSpeed = 6.0f;
  const Vector2 start{0.0f, -2.0f};
  paddle->SetTargetMoveServerRpc(start);
  ASSERT_TRUE(Until({&host}, [&] { return Near(paddle->rigidbody->Position(), start, 1e-6f); }));
  Frames({&host}, 1);

  const float step = paddle->followSpeed * host.app->time().fixedDeltaTime;
  const Vector2 target{start.x + GetParam().stepsAway * step, start.y};
  paddle->SetTargetMoveServerRpc(target);
  Frames({&host}, 2);  // the move asked for in the first frame is made in the second frame's step
  EXPECT_NEAR(paddle->rigidbody->Position().x, start.x + GetParam().stepsMoved * step, 1e-5f);
  EXPECT_NEAR(paddle->rigidbody->Position().y, start.y, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Pace, PlayerControlNetworkFollow,
                         ::testing::Values(StepCase{"ExactlyOneStepAwayIsReached", 1.0f, 1.0f},
                                           StepCase{"HalfAStepAwayIsReached", 0.5f, 0.5f},
                                           StepCase{"ThreeStepsAwayTakesOne", 3.0f, 1.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerControlNetworkTest, AGoalPutsThePaddleHomeAtRestOnBothPeersAndItGlidesBackToItsTarget) {
  ASSERT_TRUE(Join());
  PlayerControlNetwork* onHost = host.Seat(0);
  PlayerControlNetwork* onClient = client.Seat(0);
  const Vector2 held{1.0f, -1.0f};
  host.app->MakeCurrent();
  onHost->SetTargetMoveServerRpc(held);
  ASSERT_TRUE(Until({&host, &client}, [&] {
    return Near(onHost->rigidbody->Position(), held) && Near(onClient->rigidbody->Position(), held);
  }));
  // Something left it moving; the reset must not keep it.
  onHost->rigidbody->SetVelocity({3.0f, -2.0f});
  onHost->rigidbody->SetAngularVelocity(90.0f);

  onHost->RemoveScore();
  EXPECT_EQ(onHost->Score(), 6);
  EXPECT_EQ(onHost->rigidbody->Position(), kSeat0.currentPoint);
  EXPECT_EQ(onHost->rigidbody->Velocity(), (Vector2{0.0f, 0.0f}));
  EXPECT_EQ(onHost->rigidbody->AngularVelocity(), 0.0f);
  EXPECT_EQ(onHost->MoveTarget(), held) << "the target is the player's and stays";

  // From home it glides back, one step a frame.
  Frames({&host}, 2);
  const float step = onHost->followSpeed * host.app->time().fixedDeltaTime;
  EXPECT_NEAR(Vector2::Distance(onHost->rigidbody->Position(), kSeat0.currentPoint), step, 1e-5f);

  // The client's copy jumps too: gliding from the target it would never be exactly home.
  ASSERT_TRUE(Until({&client}, [&] { return onClient->rigidbody->Position() == kSeat0.currentPoint; }));
  EXPECT_EQ(onClient->MoveTarget(), held);
  EXPECT_TRUE(Until({&host, &client}, [&] {
    return onClient->Score() == 6 && Near(onHost->rigidbody->Position(), held) && Near(onClient->rigidbody->Position(), held);
  }));
}

// ---- the score

TEST_F(PlayerControlNetworkTest, TheScoreSetAtSpawnIsNoGoalButEachPointLostIsOneOnBothPeers) {
  onlinetest::PeerEventLog hostLog(host, {EventKey::GOAL});
  onlinetest::PeerEventLog clientLog(client, {EventKey::GOAL});
  gametest::EventLog& hostGoals = *hostLog.log;
  gametest::EventLog& clientGoals = *clientLog.log;
  ASSERT_TRUE(Join());
  Frames({&host, &client}, 5);
  for (onlinetest::OnlinePeer* peer : {&host, &client}) {
    EXPECT_EQ(peer->Seat(0)->Score(), 7);
    EXPECT_EQ(peer->Seat(1)->Score(), 7);
  }
  EXPECT_EQ(hostGoals.Count(EventKey::GOAL), 0);
  EXPECT_EQ(clientGoals.Count(EventKey::GOAL), 0);

  int hostHeard = 0;
  int clientHeard = 0;
  host.Seat(1)->onScoreChanged.Subscribe([&] {
    ++hostHeard;
    EXPECT_EQ(hostGoals.Count(EventKey::GOAL), hostHeard - 1) << "the listeners are told before the goal event";
  });
  client.Seat(1)->onScoreChanged.Subscribe([&] { ++clientHeard; });
  host.app->MakeCurrent();
  host.Seat(1)->RemoveScore();
  ASSERT_TRUE(Until({&host, &client}, [&] { return client.Seat(1)->Score() == 6; }));
  Frames({&host, &client}, 3);
  EXPECT_EQ(hostHeard, 1);
  EXPECT_EQ(clientHeard, 1);
  ASSERT_EQ(hostGoals.Count(EventKey::GOAL), 1);
  ASSERT_EQ(clientGoals.Count(EventKey::GOAL), 1);
  // The goal names the paddle that conceded, each peer its own copy of it.
  EXPECT_EQ(std::any_cast<PlayerControlNetwork*>(hostGoals.entries[0].data), host.Seat(1));
  EXPECT_EQ(std::any_cast<PlayerControlNetwork*>(clientGoals.entries[0].data), client.Seat(1));
}

// ---- who may call

struct UnownedCase {
  const char* name;
  bool fromClient;
  std::size_t seat;  // whose paddle is called for
  bool forged;       // sent past the caller's own check
  const char* logged;
};
void PrintTo(const UnownedCase& c, std::ostream* os) { *os << c.name; }

class PlayerControlNetworkOwner : public ::testing::TestWithParam<UnownedCase>, protected onlinetest::Match {};

TEST_P(PlayerControlNetworkOwner, AMoveForAPaddleTheCallerDoesNotOwnIsRefused) {
  const UnownedCase& c = GetParam();
  ASSERT_TRUE(Join());
  const PositionData& home = c.seat == 0 ? kSeat0 : kSeat1;
  ASSERT_TRUE(Until({&host, &client}, [&] { return client.Seat(c.seat)->MoveTarget() == home.currentPoint; }));
  onlinetest::OnlinePeer& caller = c.fromClient ? client : host;
  PlayerControlNetwork* paddle = caller.Seat(c.seat);
  const Vector2 asked{1.0f, (home.min.y + home.max.y) / 2.0f};
  const std::uint64_t malformedBefore = host.net.MalformedMessages();

  engine::LogCapture log;
  caller.app->MakeCurrent();
  for (std::uint32_t id : {PlayerControlNetwork::kSetTargetMoveServerRpc, PlayerControlNetwork::kSetTargetPointServerRpc}) {
    if (c.forged) {
      net::WireWriter w;
      net::WireValue<Vector2>::Write(w, asked);
      const net::Bytes bytes = net::Encode(net::Call{static_cast<std::uint32_t>(paddle->NetworkObjectId()), 0, id, w.bytes()});
      ASSERT_TRUE(client.net.Transport().Send(0, net::Channel::Reliable, bytes));
    } else if (id == PlayerControlNetwork::kSetTargetMoveServerRpc) {
      paddle->SetTargetMoveServerRpc(asked);
    } else {
      paddle->SetTargetPointServerRpc(asked);
    }
  }
  Frames({&host, &client}, 20);
  EXPECT_EQ(log.Count(engine::LogLevel::Error, c.logged), 2);
  EXPECT_EQ(host.Seat(c.seat)->MoveTarget(), home.currentPoint);
  EXPECT_EQ(host.Seat(c.seat)->rigidbody->Position(), home.currentPoint);
  EXPECT_EQ(client.Seat(c.seat)->MoveTarget(), home.currentPoint);
  EXPECT_EQ(host.net.MalformedMessages(), malformedBefore) << "a refused call is well formed";
}

INSTANTIATE_TEST_SUITE_P(Calls, PlayerControlNetworkOwner,
                         ::testing::Values(UnownedCase{"ClientForTheHostsPaddle", true, 0, false, "only the owner"},
                                           UnownedCase{"HostForTheClientsPaddle", false, 1, false, "only the owner"},
                                           UnownedCase{"ForgedByTheClient", true, 0, true, "is not the owner"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerControlNetworkTest, WhenTheNetworkGameEndsThePaddleLeavesItsSeatAndCallsDoNothing) {
  host.app->MakeCurrent();
  ASSERT_EQ(host.manager->PlayerCount(), 1);
  host.net.Shutdown(true);
  EXPECT_EQ(host.manager->PlayerCount(), 0);
  Frames({&host}, 2);
  // Shut down, the host's paddle is gone; a paddle never spawned is tried instead.
  engine::GameObject& o = host.scene().CreateObject("Loose");
  o.AddComponent<net::NetworkObject>();
  o.AddComponent<engine::Rigidbody2D>().SetBodyType(engine::RigidbodyType2D::Kinematic);
  PlayerControlNetwork& loose = o.AddComponent<PlayerControlNetwork>();
  loose.Initialize(kSeat0, nullptr);
  loose.SetTargetMoveServerRpc({1.0f, -1.0f});
  loose.SetTargetPointServerRpc({1.0f, -1.0f});
  loose.rigidbody->SetPosition({1.0f, 1.0f});
  loose.OnResetRpc();
  EXPECT_EQ(loose.MoveTarget(), (Vector2{0.0f, 0.0f}));
  EXPECT_EQ(loose.rigidbody->Position(), (Vector2{1.0f, 1.0f})) << "no reset ran";
}

}  // namespace
