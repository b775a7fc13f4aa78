// A match over a bad link: a fifth of the datagrams lost and 100 ms added each way, between the
// host and its client, through the lossy forwarder of these tests.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tests/net/NetTestSupport.h"
#include "support/LossyLink.h"

namespace nettest {
namespace {

using engine::Vector2;
using engine::Vector3;

TEST(LossyMatch, ReliableCallsAndChangesArriveInOrderAndTransformsKeepMoving) {
  Peer host;
  Peer client;
  host.net.Transport().SetConnectionData("127.0.0.1", 0);
  ASSERT_TRUE(host.net.StartHost());
  LossyLink link(host.net.Transport().ListenPort(), 11);
  link.Start();
  Impairment bad;
  bad.loss = 0.2;
  bad.delayMs = 100;
  link.SetBoth(bad);
  client.net.Transport().SetConnectionData("127.0.0.1", link.Port());
  ASSERT_TRUE(client.net.StartClient());
  ASSERT_TRUE(Until({&host, &client}, [&] { return client.Paddles().size() == 2; }, 60'000));
  const std::uint32_t me = client.net.LocalClientId();

  // The host puts a puck in play and moves it a step a frame.
  engine::GameObject& puck = host.game.scene().CreateObject("Puck");
  puck.AddComponent<net::NetworkObject>().SetTemplateName("Puck");
  puck.AddComponent<net::NetworkTransform>();
  puck.AddComponent<TestPuck>();
  ASSERT_TRUE(puck.GetComponent<net::NetworkObject>()->Spawn());
  ASSERT_TRUE(Until({&host, &client}, [&] { return client.Puck() != nullptr; }, 60'000));

  TestPaddle* hosts = host.PaddleOf(0);
  TestPaddle* mine = client.PaddleOf(me);
  ASSERT_TRUE(hosts != nullptr && mine != nullptr);
  constexpr int kCount = 60;
  std::vector<float> seen;
  for (int i = 1; i <= kCount; ++i) {
    hosts->score.SetValue(i);
    hosts->CallRpc(kReset);
    mine->CallRpc(kSetTarget, Vector2{static_cast<float>(i), 0.0f});
    puck.transform().SetPosition({0.05f * static_cast<float>(i), 0.0f, 0.0f});
    Frames({&host, &client}, 3);
    if (client.Puck() != nullptr) seen.push_back(client.Puck()->transform().Position().x);
  }
  TestPaddle* hostsOnClient = client.PaddleOf(0);
  TestPaddle* mineOnHost = host.PaddleOf(me);
  ASSERT_TRUE(hostsOnClient != nullptr && mineOnHost != nullptr);
  ASSERT_TRUE(Until({&host, &client}, [&] {
    return hostsOnClient->resets == kCount && hostsOnClient->score.Value() == kCount &&
           mineOnHost->targetCalls.size() == static_cast<std::size_t>(kCount) &&
           mine->moveTarget.Value() == Vector2{static_cast<float>(kCount), 0.0f};
  }, 120'000)) << "resets " << hostsOnClient->resets << ", score " << hostsOnClient->score.Value() << ", calls "
               << mineOnHost->targetCalls.size();

  // Every change in order: each one starts where the last ended, and the last is the host's value.
  const auto& changes = hostsOnClient->scoreChanges;
  ASSERT_FALSE(changes.empty());
  for (std::size_t i = 1; i < changes.size(); ++i) {
    EXPECT_EQ(changes[i].first, changes[i - 1].second);
    EXPECT_GT(changes[i].second, changes[i - 1].second);
  }
  EXPECT_EQ(changes.back().second, kCount);
  EXPECT_EQ(mineOnHost->moveTarget.Value(), mine->moveTarget.Value()) << "both peers end on the same target";

  // The puck never ran backwards on the client, and it got where the host put it.
  ASSERT_GT(seen.size(), 10u);
  for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i], seen[i - 1]) << "at " << i;
  ASSERT_TRUE(Until({&host, &client}, [&] {
    return client.Puck()->transform().Position().x == puck.transform().Position().x;
  }, 60'000));
  EXPECT_GT(link.Counters(Direction::ToTarget).dropped, 0u) << "the link really lost datagrams";
  EXPECT_TRUE(client.net.IsListening()) << "a lossy link is not a vanished peer";
}

}  // namespace
}  // namespace nettest
