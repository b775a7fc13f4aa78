// Two games in one process, host and client, over loopback: directly, and bound through a real
// relay of a real services server.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "NetTestSupport.h"
#include "engine/log/Log.h"
#include "services/api/Records.h"
#include "services/client/ClientTestSupport.h"
#include "services/client/RelayService.h"

namespace {

using namespace nettest;
using engine::Vector2;
using engine::Vector3;

enum class Link { Direct, Relay };

// A signed-in player of the services, for relay allocations.
struct Account {
  explicit Account(const std::string& url) : client(url), relay(client.transport) {
    namespace api = services::api;
    auto signIn = client.transport.Call<api::SignInResponse>(services::client::Method::Post, "/v1/auth/anonymous",
                                                             api::ToJson(api::SignInRequest{"player", std::nullopt}),
                                                             services::client::Auth::None);
    if (!clienttest::Pump(*client.queue, signIn)) throw std::runtime_error("no sign-in");
    client.transport.SetSessionToken(signIn.Get().sessionToken);
  }
  template <class T>
  T Await(const engine::Task<T>& task) {
    if (!clienttest::Pump(*client.queue, task)) throw std::runtime_error("the call never finished");
    return task.Get();
  }

  clienttest::Client client;
  services::client::RelayService relay;
};

std::span<const std::uint8_t> BytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

class Match : public ::testing::TestWithParam<Link> {
 protected:
  // The host listens; the client is pointed at it but not started.
  void SetUp() override {
    if (GetParam() == Link::Direct) {
      host.net.Transport().SetConnectionData("127.0.0.1", 0);
      ASSERT_TRUE(host.net.StartHost());
      client.net.Transport().SetConnectionData("127.0.0.1", host.net.Transport().ListenPort());
      return;
    }
    services = std::make_unique<clienttest::LocalServices>();
    Account hostAccount(services->Url());
    Account guestAccount(services->Url());
    auto allocation = hostAccount.Await(hostAccount.relay.CreateAllocation(1));
    auto code = hostAccount.Await(hostAccount.relay.GetJoinCode(allocation.allocationId));
    auto joined = guestAccount.Await(guestAccount.relay.JoinAllocation(code));
    ASSERT_FALSE(allocation.serverEndpoints.empty());
    const auto& endpoint = allocation.serverEndpoints[0];
    host.net.Transport().SetHostRelayData(endpoint.host, static_cast<std::uint16_t>(endpoint.port),
                                          BytesOf(allocation.allocationId), allocation.key, allocation.connectionData,
                                          endpoint.secure);
    ASSERT_TRUE(host.net.StartHost());
    ASSERT_TRUE(Until({&host}, [&] { return host.net.Transport().IsBound(); }));
    const auto& joinEndpoint = joined.serverEndpoints.at(0);
    client.net.Transport().SetClientRelayData(joinEndpoint.host, static_cast<std::uint16_t>(joinEndpoint.port),
                                              BytesOf(joined.allocationId), joined.key, joined.connectionData,
                                              joined.hostConnectionData, joinEndpoint.secure);
  }

  bool Join() {
    return client.net.StartClient() &&
           Until({&host, &client}, [&] { return client.Paddles().size() == 2 && host.net.ConnectedClientsIds().size() == 2; });
  }

  std::unique_ptr<clienttest::LocalServices> services;
  Peer host;
  Peer client;
};

TEST_P(Match, ALateJoinerGetsEveryLiveObjectWithItsValuesAndPlayerObjectsInOrder) {
  TestPaddle* hostPaddle = host.PaddleOf(0);
  ASSERT_NE(hostPaddle, nullptr) << "the host's own player object comes first";
  hostPaddle->score.SetValue(7);
  hostPaddle->moveTarget.SetValue({1.5f, -2.0f});
  Frames({&host}, 3);  // the values are sent before anyone is there to hear

  ASSERT_TRUE(Join());
  const std::uint32_t me = client.net.LocalClientId();
  EXPECT_NE(me, 0u);
  EXPECT_EQ(host.net.ConnectedClientsIds(), (std::vector<std::uint32_t>{0, me}));
  std::vector<TestPaddle*> paddles = client.Paddles();
  ASSERT_EQ(paddles.size(), 2u);
  // The host's paddle became live first on the client too.
  EXPECT_EQ(paddles[0]->OwnerClientId(), 0u);
  EXPECT_EQ(paddles[1]->OwnerClientId(), me);
  EXPECT_EQ(paddles[0]->score.Value(), 7);
  EXPECT_EQ(paddles[0]->moveTarget.Value(), (Vector2{1.5f, -2.0f}));
  EXPECT_TRUE(paddles[0]->scoreChanges.empty()) << "a value that came with the spawn is no change";
  EXPECT_FALSE(paddles[0]->IsOwner());
  EXPECT_TRUE(paddles[1]->IsOwner());
  EXPECT_TRUE(paddles[1]->IsLocalPlayer());
  EXPECT_FALSE(paddles[1]->IsHost());
  EXPECT_TRUE(paddles[1]->IsClient());
  EXPECT_TRUE(host.PaddleOf(me) != nullptr && !host.PaddleOf(me)->IsLocalPlayer());
}

TEST_P(Match, SpawnsVariablesCallsAndTransformsReachTheOtherSide) {
  ASSERT_TRUE(Join());
  const std::uint32_t me = client.net.LocalClientId();

  // A late spawn, moving, with its scale replicated.
  engine::GameObject* made = nullptr;
  ASSERT_TRUE(host.net.IsSpawnable("Puck"));
  made = &host.game.scene().CreateObject("Puck");
  made->AddComponent<net::NetworkObject>().SetTemplateName("Puck");
  made->AddComponent<net::NetworkTransform>().syncScale = true;
  made->AddComponent<TestPuck>().hits.SetValue(3);
  made->transform().SetPosition({2, 3, 0});
  ASSERT_TRUE(made->GetComponent<net::NetworkObject>()->Spawn());
  ASSERT_TRUE(Until({&host, &client}, [&] { return client.Puck() != nullptr; }));
  EXPECT_EQ(client.Puck()->hits.Value(), 3);
  EXPECT_EQ(client.Puck()->transform().Position(), (Vector3{2, 3, 0}));
  made->transform().SetPosition({-1, 4, 0});
  made->transform().SetLocalScale({1.5f, 1.5f, 1.5f});
  EXPECT_TRUE(Until({&host, &client}, [&] {
    return client.Puck()->transform().Position() == Vector3{-1, 4, 0} &&
           client.Puck()->transform().LocalScale() == Vector3{1.5f, 1.5f, 1.5f};
  })) << "the client settles on the host's pose";

  // A change reaches the client's listener as (old, new); an equal write is no change.
  TestPaddle* hostPaddle = host.PaddleOf(0);
  hostPaddle->score.SetValue(5);
  hostPaddle->score.SetValue(5);
  TestPaddle* seen = client.PaddleOf(0);
  ASSERT_TRUE(Until({&host, &client}, [&] { return seen->score.Value() == 5; }));
  Frames({&host, &client}, 5);
  EXPECT_EQ(seen->scoreChanges, (std::vector<std::pair<int, int>>{{0, 5}}));
  EXPECT_EQ(hostPaddle->scoreChanges, (std::vector<std::pair<int, int>>{{0, 5}}));

  // A call to every peer from the host runs on both.
  hostPaddle->CallRpc(kReset);
  EXPECT_EQ(hostPaddle->resets, 1);
  ASSERT_TRUE(Until({&host, &client}, [&] { return seen->resets == 1; }));

  // The owner's call runs on the host with the owner as its sender, and its effect comes back.
  TestPaddle* mine = client.PaddleOf(me);
  mine->CallRpc(kSetTarget, Vector2{0.25f, 0.5f});
  EXPECT_TRUE(mine->targetCalls.empty()) << "it runs on the host, not here";
  ASSERT_TRUE(Until({&host, &client}, [&] { return mine->moveTarget.Value() == Vector2{0.25f, 0.5f}; }));
  EXPECT_EQ(host.PaddleOf(me)->targetCalls, (std::vector<std::uint32_t>{me}));

  // A call to every peer from a client runs on the host and comes back to the caller.
  mine->CallRpc(kReset);
  ASSERT_TRUE(Until({&host, &client}, [&] { return mine->resets == 1 && host.PaddleOf(me)->resets == 1; }));

  // A despawn ends the object on the client.
  made->GetComponent<net::NetworkObject>()->Despawn();
  EXPECT_TRUE(Until({&host, &client}, [&] { return client.Puck() == nullptr; }));
}

TEST_P(Match, CallsAndWritesThatAreNotTheirsAreRefusedOnBothSides) {
  ASSERT_TRUE(Join());
  const std::uint32_t me = client.net.LocalClientId();
  TestPaddle* hostsOnClient = client.PaddleOf(0);
  TestPaddle* hostsOnHost = host.PaddleOf(0);
  engine::LogCapture log;

  // The caller refuses: nothing is sent.
  hostsOnClient->CallRpc(kSetTarget, Vector2{9, 9});
  EXPECT_EQ(log.Count(engine::LogLevel::Error, "only the owner"), 1);
  // A client that skips its own check is refused by the host.
  net::Call forged{static_cast<std::uint32_t>(hostsOnClient->NetworkObjectId()), 0, kSetTarget, {}};
  net::WireWriter vector;
  net::WireValue<Vector2>::Write(vector, {9, 9});
  forged.payload = vector.Take();
  ASSERT_TRUE(client.net.Transport().Send(0, net::Channel::Reliable, net::Encode(forged)));
  // A call that needs no ownership passes, and shows the forged one had its turn before it.
  hostsOnClient->CallRpc(kUnowned, std::int32_t{42});
  ASSERT_TRUE(Until({&host, &client}, [&] { return !hostsOnHost->pings.empty(); }));
  EXPECT_TRUE(hostsOnHost->targetCalls.empty());
  EXPECT_EQ(hostsOnHost->moveTarget.Value(), (Vector2{0, 0}));
  EXPECT_EQ(log.Count(engine::LogLevel::Error, "is not the owner"), 1);
  EXPECT_EQ(host.net.MalformedMessages(), 0u) << "refused, not malformed";

  // A client's write of a host-written variable changes nothing anywhere, its own paddle's
  // included.
  TestPaddle* mine = client.PaddleOf(me);
  mine->score.SetValue(99);
  hostsOnClient->score.SetValue(98);
  Frames({&host, &client}, 10);
  EXPECT_EQ(mine->score.Value(), 0);
  EXPECT_EQ(hostsOnClient->score.Value(), 0);
  EXPECT_EQ(host.PaddleOf(me)->score.Value(), 0);
  EXPECT_TRUE(mine->scoreChanges.empty());
  EXPECT_GE(log.Count(engine::LogLevel::Warning, "only the host writes"), 2);
}

TEST_P(Match, ShutdownDespawnsOnBothSidesAndCallsAfterItDoNothing) {
  ASSERT_TRUE(Join());
  const std::uint32_t me = client.net.LocalClientId();
  std::vector<std::uint32_t> gone;
  client.net.OnClientDisconnected.Add([&](std::uint32_t id) { gone.push_back(id); });
  TestPaddle* clientSide = client.PaddleOf(0);
  TestPaddle* hostSide = host.PaddleOf(0);
  engine::Ref<TestPaddle> clientRef(clientSide);
  engine::Ref<TestPaddle> hostRef(hostSide);
  // The paddles are destroyed once despawned: their counts are read through what outlives them.
  std::shared_ptr<int> clientDespawns = clientSide->despawnsSeen;
  std::shared_ptr<int> hostDespawns = hostSide->despawnsSeen;

  host.net.Shutdown(false);
  EXPECT_FALSE(host.net.IsListening());
  EXPECT_EQ(*hostDespawns, 1);
  ASSERT_TRUE(Until({&host, &client}, [&] { return !client.net.IsListening(); }));
  EXPECT_EQ(*clientDespawns, 1);
  EXPECT_EQ(gone, (std::vector<std::uint32_t>{me}));
  Frames({&host, &client}, 2);
  EXPECT_FALSE(hostRef) << "destroyed on the host";
  EXPECT_FALSE(clientRef) << "destroyed on the client";
  EXPECT_TRUE(client.Paddles().empty());
  EXPECT_TRUE(host.Paddles().empty());
}

TEST_P(Match, APeerThatVanishesIsSeenDisconnectedAndItsPlayerObjectEnds) {
  ASSERT_TRUE(Join());
  const std::uint32_t me = client.net.LocalClientId();
  std::vector<std::uint32_t> gone;
  host.net.OnClientDisconnected.Add([&](std::uint32_t id) { gone.push_back(id); });
  // The client's game stops answering, as a phone that lost its signal; only the host runs on.
  // ENet's timeouts run on the wall clock, so this waits a few seconds, bounded by rounds.
  EXPECT_TRUE(Until({&host}, [&] { return !gone.empty(); }, 20000));
  EXPECT_EQ(gone, (std::vector<std::uint32_t>{me}));
  EXPECT_EQ(host.net.ConnectedClientsIds(), (std::vector<std::uint32_t>{0}));
  Frames({&host}, 2);
  EXPECT_EQ(host.Paddles().size(), 1u);
}

TEST_P(Match, APeerThatKeepsSendingGarbageIsDroppedCountedAndThenDisconnected) {
  ASSERT_TRUE(Join());
  engine::LogCapture log;
  const net::Bytes garbage = {0x05, 0x01};
  for (int i = 0; i < net::NetworkManager::kMalformedLimit - 1; ++i) {
    ASSERT_TRUE(client.net.Transport().Send(0, net::Channel::Reliable, garbage));
  }
  ASSERT_TRUE(Until({&host, &client}, [&] {
    return host.net.MalformedMessages() == static_cast<std::uint64_t>(net::NetworkManager::kMalformedLimit - 1);
  }));
  Frames({&host, &client}, 10);
  EXPECT_TRUE(client.net.IsListening()) << "not yet";
  ASSERT_TRUE(client.net.Transport().Send(0, net::Channel::Reliable, garbage));
  EXPECT_TRUE(Until({&host, &client}, [&] {
    return !client.net.IsListening() && host.net.ConnectedClientsIds() == std::vector<std::uint32_t>{0};
  }));
  EXPECT_GE(log.Count(engine::LogLevel::Error, "disconnecting it"), 1);
}

INSTANTIATE_TEST_SUITE_P(Links, Match, ::testing::Values(Link::Direct, Link::Relay),
                         [](const auto& info) { return info.param == Link::Direct ? "Direct" : "Relay"; });

TEST(NotListening, CallsAndSpawnsDoNothing) {
  Peer alone;
  engine::GameObject& o = alone.game.scene().CreateObject("Paddle");
  o.AddComponent<net::NetworkObject>().SetTemplateName("Paddle");
  TestPaddle& paddle = o.AddComponent<TestPaddle>();
  engine::LogCapture log;
  paddle.CallRpc(kSetTarget, Vector2{1, 1});
  paddle.CallRpc(kReset);
  EXPECT_TRUE(paddle.targetCalls.empty());
  EXPECT_EQ(paddle.resets, 0);
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0) << "not even a complaint";
  EXPECT_FALSE(o.GetComponent<net::NetworkObject>()->Spawn());
  // Before it is spawned a write just sets the value.
  paddle.score.SetValue(4);
  EXPECT_EQ(paddle.score.Value(), 4);
}

}  // namespace
