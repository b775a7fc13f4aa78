// How the host and the client see an online match.
#include <gtest/gtest.h>

#include <string>

#include "OnlineTestSupport.h"
#include "engine/object/Transform.h"

namespace {

using onlinetest::Frames;
using onlinetest::Until;

class OnlineView : public ::testing::Test, protected onlinetest::Match {};

float Turn(const engine::GameObject& o) {
  // Half a turn may read as 180 or -180.
  return std::abs(o.transform().EulerAngles().z);
}

// The announcements under the goal parent, by name.
int Shown(onlinetest::OnlinePeer& peer, const std::string& name) {
  int n = 0;
  engine::GameObject& parent = *peer.view->goalParent;
  for (std::size_t i = 0; i < parent.ChildCount(); ++i) {
    engine::GameObject& child = parent.ChildObject(i);
    // rfind(name, 0) == 0 holds just for names that begin with the text, so "Goal" counts Goal1
    // and Goal2 together while "Goal2" counts one kind. Children marked for destruction are left
    // out, since they may still hang under the parent.
    n += child.ActiveSelf() && !child.IsPendingDestroy() && child.Name().rfind(name, 0) == 0 ? 1 : 0;
  }
  return n;
}

TEST_F(OnlineView, OnlyTheClientSeesTheTableTurnedHalfATurn) {
  ASSERT_TRUE(Join());
  engine::GameObject& hostCamera = engine::Camera::Main(*host.app)->gameObject();
  engine::GameObject& clientCamera = engine::Camera::Main(*client.app)->gameObject();
  EXPECT_FLOAT_EQ(Turn(hostCamera), 0.0f);
  EXPECT_FLOAT_EQ(Turn(*host.view->gamePlayUI), 0.0f);
  EXPECT_FLOAT_EQ(Turn(*host.view->others[0]), 0.0f);
  EXPECT_NEAR(Turn(clientCamera), 180.0f, 1e-3f);
  EXPECT_NEAR(Turn(*client.view->gamePlayUI), 180.0f, 1e-3f);
  EXPECT_NEAR(Turn(*client.view->others[0]), 180.0f, 1e-3f);
}

TEST_F(OnlineView, AGoalIsAnnouncedForASecondTheHostsWayOnTheHostAndTheClientsOnTheClient) {
  ASSERT_TRUE(Join());
  Frames({&host, &client}, 3);
  EXPECT_EQ(Shown(host, "Goal"), 0) << "the score written at spawn is no goal";
  EXPECT_EQ(Shown(client, "Goal"), 0);
  host.app->MakeCurrent();
  // Taking a point from seat 1 is one goal seen from two sides: Goal1 on the host, Goal2 on the
  // client.
  host.Seat(1)->RemoveScore();
  // The score has to travel to the client first, so both peers run until it shows there and only
  // then is the host read.
  ASSERT_TRUE(Until({&host, &client}, [&] { return Shown(client, "Goal2") == 1; }));
  EXPECT_EQ(Shown(client, "Goal1"), 0);
  EXPECT_EQ(Shown(host, "Goal1"), 1);
  EXPECT_EQ(Shown(host, "Goal2"), 0);
  // Gone after its second on each peer's own clock.
  Frames({&host, &client}, 70);
  // The bare prefix covers both announcements, so zero means neither is left.
  EXPECT_EQ(Shown(host, "Goal"), 0);
  EXPECT_EQ(Shown(client, "Goal"), 0);
}

}  // namespace
