// Real ENet hosts talking through the relay, each side unchanged but for the BIND it sends first
// from its own socket and the relay answers it swallows.
#include <enet/enet.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "RelayTestSupport.h"

namespace {

using namespace relaytest;

// Relay answers per ENet host, as the networking layer's intercept would take them.
std::map<ENetHost*, std::vector<relay::Message>>& Swallowed() {
  static std::map<ENetHost*, std::vector<relay::Message>> swallowed;
  return swallowed;
}

int SwallowRelayAnswers(ENetHost* host, ENetEvent*) {
  std::span<const std::uint8_t> datagram(host->receivedData, host->receivedDataLength);
  if (!relay::StartsAsRelayMessage(datagram)) return 0;
  if (std::optional<relay::Message> message = relay::Decode(datagram)) Swallowed()[host].push_back(*message);
  return 1;
}

struct Received {
  ENetPeer* peer;
  std::string text;
};

// One ENet host on loopback and what it has seen.
class Side {
 public:
  explicit Side(std::size_t peers) {
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = 0;
    host_ = enet_host_create(&address, peers, 2, 0, 0);
    EXPECT_NE(host_, nullptr);
    host_->intercept = SwallowRelayAnswers;
  }
  ~Side() {
    Swallowed().erase(host_);
    enet_host_destroy(host_);
  }

  ENetHost* host() const { return host_; }

  // The BIND goes out through ENet's own socket, so the relay binds the address ENet then uses.
  void Bind(std::uint16_t relayPort, const Bytes& bind) {
    ENetAddress to{};
    enet_address_set_host_ip(&to, "127.0.0.1");
    to.port = relayPort;
    ENetBuffer buffer{};
    buffer.data = const_cast<std::uint8_t*>(bind.data());
    buffer.dataLength = bind.size();
    ASSERT_EQ(enet_socket_send(host_->socket, &to, &buffer, 1), static_cast<int>(bind.size()));
  }

  bool HasBound(const relay::Nonce& nonce) const {
    auto found = Swallowed().find(host_);
    if (found == Swallowed().end()) return false;
    for (const relay::Message& message : found->second) {
      if (const auto* bound = std::get_if<relay::Bound>(&message); bound && bound->nonce == nonce) return true;
    }
    return false;
  }

  void Service() {
    ENetEvent event;
    while (enet_host_service(host_, &event, 0) > 0) {
      if (event.type == ENET_EVENT_TYPE_CONNECT) connected.insert(event.peer);
      if (event.type == ENET_EVENT_TYPE_RECEIVE) {
        received.push_back({event.peer, std::string(reinterpret_cast<const char*>(event.packet->data), event.packet->dataLength)});
        enet_packet_destroy(event.packet);
      }
    }
  }

  static void SendReliable(ENetPeer* peer, const std::string& text) {
    ENetPacket* packet = enet_packet_create(text.data(), text.size(), ENET_PACKET_FLAG_RELIABLE);
    ASSERT_EQ(enet_peer_send(peer, 0, packet), 0);
  }

  bool HasReceived(ENetPeer* from, const std::string& text) const {
    for (const Received& r : received) {
      if (r.peer == from && r.text == text) return true;
    }
    return false;
  }

  std::set<ENetPeer*> connected;
  std::vector<Received> received;

 private:
  ENetHost* host_ = nullptr;
};

class RelayEnet : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(enet_initialize(), 0); }
  static void TearDownTestSuite() { enet_deinitialize(); }

  // Services every side until `done` holds, a bounded number of rounds.
  template <class Predicate>
  bool Pump(std::initializer_list<Side*> sides, Predicate done) {
    return Eventually([&] {
      for (Side* side : sides) side->Service();
      return done();
    });
  }

  RelayRig rig;
};

TEST_F(RelayEnet, HostAndTwoJoinersConnectAndExchangeReliablePacketsEachAsADistinctPeer) {
  services::server::HostAllocation allocation = rig.NewHost(2);
  const std::uint16_t hostPort = allocation.endpoint.port;
  Side host(4);
  relay::Bind hostBind = HostBind(allocation, rig.Now());
  host.Bind(hostPort, services::server::SignBind(hostBind, allocation.key));
  ASSERT_TRUE(Pump({&host}, [&] { return host.HasBound(hostBind.nonce); }));

  // Each joiner binds its own allocation at the host's port, then connects to that same port.
  struct Joiner {
    services::server::JoinAllocation allocation;
    std::unique_ptr<Side> side;
    ENetPeer* toHost = nullptr;    // the joiner's peer: the host, seen at the host's port
    ENetPeer* atHost = nullptr;    // the host's peer for this joiner
  };
  std::vector<Joiner> joiners;
  for (int i = 0; i < 2; ++i) {
    Joiner joiner{rig.NewJoiner(allocation), std::make_unique<Side>(1)};
    EXPECT_EQ(joiner.allocation.endpoint.port, hostPort);
    relay::Bind bind = JoinerBind(joiner.allocation, rig.Now());
    joiner.side->Bind(hostPort, services::server::SignBind(bind, joiner.allocation.key));
    ASSERT_TRUE(Pump({joiner.side.get()}, [&] { return joiner.side->HasBound(bind.nonce); })) << "joiner " << i;

    ENetAddress relayAddress{};
    enet_address_set_host_ip(&relayAddress, "127.0.0.1");
    relayAddress.port = hostPort;
    joiner.toHost = enet_host_connect(joiner.side->host(), &relayAddress, 2, 0);
    ASSERT_NE(joiner.toHost, nullptr);
    std::size_t hostPeersBefore = host.connected.size();
    ASSERT_TRUE(Pump({&host, joiner.side.get()}, [&] {
      return joiner.side->connected.count(joiner.toHost) == 1 && host.connected.size() == hostPeersBefore + 1;
    })) << "joiner " << i;
    for (ENetPeer* peer : host.connected) {
      bool known = false;
      for (const Joiner& other : joiners) known = known || other.atHost == peer;
      if (!known) joiner.atHost = peer;
    }
    ASSERT_NE(joiner.atHost, nullptr);
    joiners.push_back(std::move(joiner));
  }

  // The host sees two peers at two relay ports, neither of them the one it bound at.
  ASSERT_EQ(host.connected.size(), 2u);
  EXPECT_NE(joiners[0].atHost->address.port, joiners[1].atHost->address.port);
  for (const Joiner& joiner : joiners) EXPECT_NE(joiner.atHost->address.port, hostPort);

  for (std::size_t i = 0; i < joiners.size(); ++i) {
    for (int n = 0; n < 3; ++n) {
      Side::SendReliable(joiners[i].toHost, "up " + std::to_string(i) + "." + std::to_string(n));
      Side::SendReliable(joiners[i].atHost, "down " + std::to_string(i) + "." + std::to_string(n));
    }
  }
  ASSERT_TRUE(Pump({&host, joiners[0].side.get(), joiners[1].side.get()}, [&] {
    return host.received.size() == 6 && joiners[0].side->received.size() == 3 && joiners[1].side->received.size() == 3;
  }));
  // Each packet arrived at the peer it was meant for, in order.
  for (std::size_t i = 0; i < joiners.size(); ++i) {
    for (int n = 0; n < 3; ++n) {
      std::string suffix = std::to_string(i) + "." + std::to_string(n);
      EXPECT_TRUE(host.HasReceived(joiners[i].atHost, "up " + suffix)) << suffix;
      EXPECT_EQ(joiners[i].side->received[static_cast<std::size_t>(n)].text, "down " + suffix);
    }
  }
  EXPECT_EQ(rig.server.Counters().Dropped(services::server::RelayDrop::Unbound), 0u);
}

}  // namespace
