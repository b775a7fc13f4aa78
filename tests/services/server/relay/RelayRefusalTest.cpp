// What the relay must not forward. Each case acts from some socket, then that socket probes both
// ways; a marker sent after the probes along the good paths shows whether a probe got through,
// since the relay reads each port in order and loopback delivers in order.
#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "RelayTestSupport.h"

namespace {

using namespace relaytest;
using services::server::RelayDrop;

// A host with one bound joiner, and a second joiner's allocation that the cases bind or fail to.
struct Match {
  RelayRig rig;
  services::server::HostAllocation host = rig.NewHost(4);
  services::server::JoinAllocation bound = rig.NewJoiner(host);
  services::server::JoinAllocation subject = rig.NewJoiner(host);
  UdpSocket hostSocket;
  UdpSocket boundSocket;
  std::deque<UdpSocket> strangers;

  Match() {
    rig.BindFrom(hostSocket, HostBind(host, rig.Now()), host.key, host.endpoint.port);
    rig.BindFrom(boundSocket, JoinerBind(bound, rig.Now()), bound.key, host.endpoint.port);
  }
  UdpSocket& Stranger() { return strangers.emplace_back(); }
  std::uint16_t hostPort() const { return host.endpoint.port; }
  // The relay port of a joiner's own, where the host sees it.
  std::uint16_t JoinerPort(const services::server::JoinAllocation& joiner) const {
    return rig.store.Find(joiner.allocationId)->endpoint.port;
  }
};

struct Acted {
  UdpSocket* from;
  std::optional<relay::Nonce> nonce;  // of the BIND the answer must name
};

// Signs a BIND for the subject with a change made first; sent from a socket of its own.
Acted SendSubjectBind(Match& m, const std::function<void(relay::Bind&, Bytes&)>& change) {
  relay::Bind bind = JoinerBind(m.subject, m.rig.Now());
  Bytes wire;
  change(bind, wire);
  if (wire.empty()) wire = services::server::SignBind(bind, m.subject.key);
  UdpSocket& from = m.Stranger();
  from.SendTo(m.hostPort(), wire);
  return {&from, bind.nonce};
}

enum class Answer { None, Bound, Refused };

struct Case {
  const char* name;
  std::function<Acted(Match&)> act;
  Answer answer;
  relay::Refusal reason = relay::Refusal::UnknownAllocation;
  bool forwarded = false;  // whether the probe to the host's port reaches the host
  std::size_t probeSize = 100;
};

const Case kCases[] = {
    {"a stranger's datagrams", [](Match& m) { return Acted{&m.Stranger(), std::nullopt}; }, Answer::None},
    {"a bad signature",
     [](Match& m) {
       return SendSubjectBind(m, [&](relay::Bind& bind, Bytes& wire) {
         wire = services::server::SignBind(bind, m.subject.key);
         wire.back() ^= 0x01;
       });
     },
     Answer::Refused, relay::Refusal::BadSignature},
    {"signed with the host's key", [](Match& m) {
       return SendSubjectBind(m, [&](relay::Bind& bind, Bytes& wire) { wire = services::server::SignBind(bind, m.host.key); });
     },
     Answer::Refused, relay::Refusal::BadSignature},
    {"a time 31 s behind", [](Match& m) { return SendSubjectBind(m, [](relay::Bind& b, Bytes&) { b.unixSeconds -= 31; }); },
     Answer::Refused, relay::Refusal::StaleTime},
    {"a time 31 s ahead", [](Match& m) { return SendSubjectBind(m, [](relay::Bind& b, Bytes&) { b.unixSeconds += 31; }); },
     Answer::Refused, relay::Refusal::StaleTime},
    {"a replayed nonce",
     [](Match& m) {
       // The subject binds from one socket; its BIND, replayed from another, must not move it.
       Bytes original = services::server::SignBind(JoinerBind(m.subject, m.rig.Now()), m.subject.key);
       UdpSocket& first = m.Stranger();
       first.SendTo(m.hostPort(), original);
       EXPECT_TRUE(IsBoundFor(first.Receive(), std::get<relay::ReceivedBind>(*relay::Decode(original)).bind.nonce));
       UdpSocket& replayer = m.Stranger();
       replayer.SendTo(m.hostPort(), original);
       return Acted{&replayer, std::get<relay::ReceivedBind>(*relay::Decode(original)).bind.nonce};
     },
     Answer::Refused, relay::Refusal::ReplayedNonce},
    {"an unknown allocation",
     [](Match& m) {
       return SendSubjectBind(m, [&](relay::Bind& bind, Bytes& wire) {
         bind.allocationId = "00000000-0000-4000-8000-000000000000";
         wire = services::server::SignBind(bind, m.subject.key);
       });
     },
     Answer::Refused, relay::Refusal::UnknownAllocation},
    {"a joiner naming another host's connection data",
     [](Match& m) { return SendSubjectBind(m, [](relay::Bind& b, Bytes&) { b.hostConnectionData->at(3) ^= 0x10; }); },
     Answer::Refused, relay::Refusal::WrongHost},
    {"a joiner binding as a host",
     [](Match& m) { return SendSubjectBind(m, [](relay::Bind& b, Bytes&) { b.hostConnectionData.reset(); }); },
     Answer::Refused, relay::Refusal::WrongHost},
    {"a joiner binding at its own port instead of its host's",
     [](Match& m) {
       UdpSocket& from = m.Stranger();
       relay::Bind bind = JoinerBind(m.subject, m.rig.Now());
       from.SendTo(m.JoinerPort(m.subject), services::server::SignBind(bind, m.subject.key));
       return Acted{&from, bind.nonce};
     },
     Answer::Refused, relay::Refusal::WrongPort},
    {"a datagram over 1400 bytes from a bound joiner", [](Match& m) { return Acted{&m.boundSocket, std::nullopt}; },
     Answer::None, relay::Refusal::UnknownAllocation, false, 1401},
    // The harness itself must see a probe that does get through.
    {"control: a BIND 30 s behind binds", [](Match& m) { return SendSubjectBind(m, [](relay::Bind& b, Bytes&) { b.unixSeconds -= 30; }); },
     Answer::Bound, relay::Refusal::UnknownAllocation, true},
    {"control: 1400 bytes from a bound joiner pass", [](Match& m) { return Acted{&m.boundSocket, std::nullopt}; },
     Answer::None, relay::Refusal::UnknownAllocation, true, 1400},
};

// Receives until the marker; what came before it.
std::vector<Datagram> UntilMarker(const UdpSocket& socket, const Bytes& marker) {
  std::vector<Datagram> before;
  for (int i = 0; i < 64; ++i) {
    std::optional<Datagram> got = socket.Receive();
    if (!got) {
      ADD_FAILURE() << "the marker never came";
      break;
    }
    if (got->bytes == marker) return before;
    before.push_back(*got);
  }
  return before;
}

TEST(RelayRefusal, NothingGetsThroughThatShouldNotAndEachCaseIsAnsweredAsTheRelayPromises) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Match m;
    Acted acted = c.act(m);
    ASSERT_NE(acted.from, nullptr);

    if (c.answer != Answer::None) {
      std::optional<relay::Message> answer = Decoded(acted.from->Receive());
      ASSERT_TRUE(answer.has_value()) << "no answer";
      if (c.answer == Answer::Bound) {
        ASSERT_TRUE(std::holds_alternative<relay::Bound>(*answer));
        EXPECT_EQ(std::get<relay::Bound>(*answer).nonce, *acted.nonce);
      } else {
        ASSERT_TRUE(std::holds_alternative<relay::Refused>(*answer));
        EXPECT_EQ(std::get<relay::Refused>(*answer).reason, c.reason) << relay::ToString(std::get<relay::Refused>(*answer).reason);
        EXPECT_EQ(std::get<relay::Refused>(*answer).nonce, *acted.nonce);
        EXPECT_EQ(m.rig.server.Counters().Refused(c.reason), 1u);
      }
    }

    services::server::RelayCounters before = m.rig.server.Counters();
    Bytes probe(c.probeSize, 0x5A);
    acted.from->SendTo(m.hostPort(), probe);
    acted.from->SendTo(m.JoinerPort(m.bound), probe);
    const Bytes marker = {'m', 'a', 'r', 'k'};
    m.boundSocket.SendTo(m.hostPort(), marker);
    m.hostSocket.SendTo(m.JoinerPort(m.bound), marker);

    std::vector<Datagram> atHost = UntilMarker(m.hostSocket, marker);
    std::vector<Datagram> atJoiner = UntilMarker(m.boundSocket, marker);
    if (c.forwarded) {
      ASSERT_EQ(atHost.size(), 1u);
      EXPECT_EQ(atHost[0].bytes, probe);
    } else {
      EXPECT_TRUE(atHost.empty()) << atHost.size() << " datagrams reached the host";
    }
    EXPECT_TRUE(atJoiner.empty()) << atJoiner.size() << " datagrams reached the joiner";
    // Whoever acted has had no answer to its probes, nor anything else the relay sent it.
    if (acted.from != &m.boundSocket) {
      EXPECT_FALSE(acted.from->TryReceive().has_value());
    }

    services::server::RelayCounters after = m.rig.server.Counters();
    EXPECT_EQ(after.forwardedPackets - before.forwardedPackets, c.forwarded ? 3u : 2u);
    if (c.probeSize > 1400) {
      EXPECT_EQ(after.Dropped(RelayDrop::Oversized) - before.Dropped(RelayDrop::Oversized), 2u);
    }
  }
}

TEST(RelayRefusal, LinksOverTheirPacketOrByteCapAreDroppedUntilTimeRefillsThem) {
  struct Cap {
    const char* name;
    services::server::RelayLimits limits;
    std::size_t size;
    int passing;  // datagrams of `size` that fit in one second's budget
  };
  services::server::RelayLimits fewPackets;
  fewPackets.packetsPerSecond = 5;
  services::server::RelayLimits fewBytes;
  fewBytes.bytesPerSecond = 1000;
  const Cap caps[] = {{"packets", fewPackets, 10, 5}, {"bytes", fewBytes, 300, 3}};
  for (const Cap& cap : caps) {
    SCOPED_TRACE(cap.name);
    RelayRig rig(cap.limits);
    services::server::HostAllocation host = rig.NewHost(1);
    services::server::JoinAllocation joiner = rig.NewJoiner(host);
    UdpSocket hostSocket, joinerSocket;
    rig.BindFrom(hostSocket, HostBind(host, rig.Now()), host.key, host.endpoint.port);
    rig.BindFrom(joinerSocket, JoinerBind(joiner, rig.Now()), joiner.key, host.endpoint.port);

    // One at a time, so no datagram is lost to a full socket buffer instead of to the cap.
    auto sendAndCount = [&](int count) {
      for (int i = 0; i < count; ++i) {
        std::uint64_t handled = rig.server.Counters().forwardedPackets + rig.server.Counters().Dropped(RelayDrop::RateLimited);
        joinerSocket.SendTo(host.endpoint.port, Bytes(cap.size, static_cast<std::uint8_t>(i)));
        EXPECT_TRUE(Eventually([&] {
          services::server::RelayCounters now = rig.server.Counters();
          return now.forwardedPackets + now.Dropped(RelayDrop::RateLimited) == handled + 1;
        }));
      }
    };
    sendAndCount(cap.passing + 2);
    EXPECT_EQ(rig.server.Counters().forwardedPackets, static_cast<std::uint64_t>(cap.passing));
    EXPECT_EQ(rig.server.Counters().Dropped(RelayDrop::RateLimited), 2u);
    // The host's answers travel the same link and find it empty too.
    hostSocket.SendTo(rig.store.Find(joiner.allocationId)->endpoint.port, Bytes(cap.size, 1));
    EXPECT_TRUE(Eventually([&] { return rig.server.Counters().Dropped(RelayDrop::RateLimited) == 3u; }));

    rig.clock->Advance(std::chrono::seconds(1));
    sendAndCount(1);
    EXPECT_EQ(rig.server.Counters().forwardedPackets, static_cast<std::uint64_t>(cap.passing + 1));
    int arrived = 0;
    while (hostSocket.TryReceive()) ++arrived;
    EXPECT_EQ(arrived, cap.passing + 1);
  }
}

}  // namespace
