// The seats' score labels of an online match, on the host and on the client.
#include <gtest/gtest.h>

#include "OnlineTestSupport.h"

namespace {

using onlinetest::Frames;
using onlinetest::Until;

class OnlineScoreLabels : public ::testing::Test, protected onlinetest::Match {};

TEST_F(OnlineScoreLabels, EachSeatsLabelCountsTheGoalsItConcededOnBothPeers) {
  ASSERT_TRUE(Join());
  Frames({&host, &client}, 3);
  for (onlinetest::OnlinePeer* peer : {&host, &client}) {
    EXPECT_EQ(peer->Label(0), "0");
    EXPECT_EQ(peer->Label(1), "0");
    EXPECT_EQ(peer->manager->scoreNetworkUIs[1]->playerControlNetwork.Get(), peer->Seat(1));
  }
  host.app->MakeCurrent();
  host.Seat(0)->RemoveScore();
  ASSERT_TRUE(Until({&host, &client}, [&] { return client.Label(0) == "1"; }));
  EXPECT_EQ(host.Label(0), "1");
  EXPECT_EQ(host.Label(1), "0");
  EXPECT_EQ(client.Label(1), "0");

  // A seat that has lost reads the whole target.
  host.app->MakeCurrent();
  host.Seat(1)->SetScore(0);
  ASSERT_TRUE(Until({&host, &client}, [&] { return client.Label(1) == "7"; }));
  EXPECT_EQ(host.Label(1), "7");
  EXPECT_EQ(client.Label(0), "1");
}

TEST_F(OnlineScoreLabels, ALabelDestroyedBeforeItsPaddleIsNoLongerTold) {
  host.app->MakeCurrent();
  PlayerControlNetwork* paddle = host.Seat(0);
  // The label and the goal zone listen.
  const std::size_t listeners = paddle->onScoreChanged.SubscriberCount();
  ASSERT_EQ(listeners, 2u);
  engine::Destroy(host.manager->scoreNetworkUIs[0]->gameObject());
  Frames({&host}, 1);
  EXPECT_EQ(paddle->onScoreChanged.SubscriberCount(), listeners - 1);
  host.app->MakeCurrent();
  paddle->RemoveScore();  // would reach the destroyed label
  EXPECT_EQ(paddle->Score(), 6);
}

}  // namespace
