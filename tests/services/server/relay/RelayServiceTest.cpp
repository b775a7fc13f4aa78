/*
 * Runs a real relay on loopback and checks the allocation service through what it returns, what
 * the server counts and what real sockets receive. Each test builds its own RelayRig, so limits,
 * ports and counters start fresh. Host allocations come first, their join codes lead to joiner
 * allocations, and both must bind before datagrams flow between them. The lifetime test drives a
 * manual clock and waits for the server's sweeps, because freeing happens there and not in a
 * service call.
 */
#include <gtest/gtest.h>

#include <set>

#include "RelayTestSupport.h"
#include "engine/log/Log.h"

namespace {

using namespace relaytest;
using services::api::ErrorCode;

// Tries both edges of the range (0 and 17 fail, 1 and 16 pass), then compares two hosts with each
// other.
TEST(RelayService, AllocationsTakeOneToSixteenConnectionsAndEachGetsItsOwnSecretsAndPort) {
  RelayRig rig;
  struct Case {
    int maxConnections;
    bool ok;
  };
  for (Case c : {Case{0, false}, Case{-1, false}, Case{17, false}, Case{1, true}, Case{16, true}}) {
    auto created = rig.service.CreateAllocation(c.maxConnections);
    EXPECT_EQ(created.ok(), c.ok) << c.maxConnections;
    if (!c.ok) {
      EXPECT_EQ(created.error(), ErrorCode::InvalidField) << c.maxConnections;
    }
  }
  services::server::HostAllocation a = rig.NewHost(), b = rig.NewHost();
  EXPECT_EQ(a.allocationId.size(), 36u);
  EXPECT_NE(a.allocationId, b.allocationId);
  EXPECT_NE(a.key, b.key);
  EXPECT_NE(a.connectionData, b.connectionData);
  // A key left at its zero-initialised value would pass the inequality above if only one of the
  // two were filled in.
  EXPECT_NE(a.key, relay::AllocationKey{});
  EXPECT_EQ(a.endpoint.host, "127.0.0.1");
  EXPECT_NE(a.endpoint.port, b.endpoint.port);
  // An allocation has a port of its own, apart from the one the server itself reports.
  EXPECT_NE(a.endpoint.port, rig.server.Port());
  // The two accepted cases of the loop plus a and b make 4; the three refused requests must leave
  // nothing open.
  EXPECT_EQ(rig.server.OpenAllocations(), 4u);
}

// Covers two ways to have no port: a server that was never started, and one whose allocation limit
// is used up.
TEST(RelayService, NoRelayPortMeansRelayUnavailable) {
  services::server::MemoryAllocationStore store;
  services::server::RelayServer stopped(store);
  services::server::RelayService service(store, stopped);
  EXPECT_EQ(service.CreateAllocation(1).error(), ErrorCode::RelayUnavailable);

  services::server::RelayLimits one;
  // The host takes the single slot. Its join code can still be issued, but a joiner needs a slot
  // too, so Join fails although the host has room for connections.
  one.maxAllocations = 1;
  RelayRig rig(one);
  services::server::HostAllocation host = rig.NewHost();
  EXPECT_EQ(rig.service.CreateAllocation(1).error(), ErrorCode::RelayUnavailable);
  auto joined = rig.service.Join(rig.service.JoinCodeFor(host.allocationId).value());
  ASSERT_FALSE(joined.ok());
  EXPECT_EQ(joined.error(), ErrorCode::RelayUnavailable);
}

TEST(RelayService, AJoinCodeStaysTheSameAndLeadsJoinersToTheHostUntilItIsFull) {
  RelayRig rig;
  // With room for 2, the two joins in the loop below fill the host and the third must fail.
  services::server::HostAllocation host = rig.NewHost(2), other = rig.NewHost(2);
  auto code = rig.service.JoinCodeFor(host.allocationId);
  ASSERT_TRUE(code.ok());
  EXPECT_EQ(code.value().size(), 6u);
  for (char c : code.value()) {
    EXPECT_NE(services::server::RelayService::kJoinCodeAlphabet.find(c), std::string_view::npos) << c;
  }
  EXPECT_EQ(rig.service.JoinCodeFor(host.allocationId).value(), code.value());
  EXPECT_NE(rig.service.JoinCodeFor(other.allocationId).value(), code.value());

  std::string lower = code.value();
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Seeded with the host's id, so an insert fails if a joiner is given that id or the id of an
  // earlier joiner.
  std::set<std::string> ids{host.allocationId};
  std::string joinerId;
  for (const std::string& typed : {code.value(), lower}) {
    auto joined = rig.service.Join(typed);
    ASSERT_TRUE(joined.ok()) << joined.message();
    EXPECT_TRUE(ids.insert(joined.value().allocationId).second);
    joinerId = joined.value().allocationId;
    EXPECT_NE(joined.value().key, host.key);
    EXPECT_NE(joined.value().connectionData, host.connectionData);
    EXPECT_EQ(joined.value().hostConnectionData, host.connectionData);
    // Joiners are sent to the host's port, not to the port the store keeps for their own
    // allocation.
    EXPECT_EQ(joined.value().endpoint.port, host.endpoint.port);
    EXPECT_EQ(joined.value().endpoint.host, host.endpoint.host);
  }
  EXPECT_EQ(rig.service.Join(code.value()).error(), ErrorCode::AllocationFull);

  // Keeps each result beside its expected error; both calls are made while the array is built,
  // before the loop checks them.
  struct Refusal {
    const char* what;
    services::server::RelayResult<std::string> got;
    ErrorCode expected;
  };
  Refusal refusals[] = {
      {"an unknown allocation's code", rig.service.JoinCodeFor("no-such-allocation"), ErrorCode::AllocationNotFound},
      {"a joiner's own code", rig.service.JoinCodeFor(joinerId), ErrorCode::AllocationNotFound},
  };
  for (const Refusal& r : refusals) {
    ASSERT_FALSE(r.got.ok()) << r.what;
    EXPECT_EQ(r.got.error(), r.expected) << r.what;
  }
  EXPECT_EQ(rig.service.Join("ZZZZZZ").error(), ErrorCode::JoinCodeNotFound);
}

TEST(RelayLifetime, AnAllocationWithoutTrafficForSixtySecondsIsFreedWithItsPortsAndCode) {
  // Declared before the rig, so it captures from the server's start and is destroyed after it.
  engine::LogCapture log;
  RelayRig rig;
  services::server::HostAllocation host = rig.NewHost(2);
  services::server::JoinAllocation joiner = rig.NewJoiner(host);
  // Port and code are saved now, since neither can be looked up once the allocations are freed.
  const std::uint16_t joinerPort = rig.store.Find(joiner.allocationId)->endpoint.port;
  services::server::HostAllocation neverBound = rig.NewHost(1);
  std::string code = rig.service.JoinCodeFor(host.allocationId).value();
  UdpSocket hostSocket, joinerSocket;
  rig.BindFrom(hostSocket, HostBind(host, rig.Now()), host.key, host.endpoint.port);
  rig.BindFrom(joinerSocket, JoinerBind(joiner, rig.Now()), joiner.key, host.endpoint.port);

  // Moves the clock and waits for a later sweep. The count is read before the advance, so a sweep
  // that finishes straight after it still counts. A failed ASSERT leaves only this lambda, not the
  // test.
  auto passSeconds = [&](int seconds) {
    std::uint64_t sweeps = rig.server.Counters().sweeps;
    rig.clock->Advance(std::chrono::seconds(seconds));
    ASSERT_TRUE(Eventually([&] { return rig.server.Counters().sweeps > sweeps; }));
  };
  auto joinerReachesHost = [&](const Bytes& payload) {
    joinerSocket.SendTo(host.endpoint.port, payload);
    std::optional<Datagram> got = hostSocket.Receive();
    return got && got->bytes == payload;
  };

  passSeconds(59);
  // The host, its joiner and the unbound allocation are all idle for 59 s, one second short of the
  // limit.
  EXPECT_EQ(rig.server.OpenAllocations(), 3u);
  ASSERT_TRUE(joinerReachesHost({1, 2, 3}));  // traffic starts the minute again
  passSeconds(59);
  // 118 s in: the allocation nobody bound is gone, the pair that talked is not.
  EXPECT_EQ(rig.server.OpenAllocations(), 2u);
  // It has been idle for 118 s, while the pair was idle for only 59 s. One datagram from the
  // joiner was enough to keep both its own allocation and the host's.
  EXPECT_FALSE(rig.store.Find(neverBound.allocationId));
  ASSERT_TRUE(joinerReachesHost({4, 5, 6}));

  // Exactly 60 s after the last datagram, so the limit itself already counts as expired.
  passSeconds(60);
  ASSERT_TRUE(Eventually([&] { return rig.server.OpenAllocations() == 0; }));
  // Counts all three: the unbound allocation from the earlier sweep and the pair from this one.
  EXPECT_EQ(rig.server.Counters().freed, 3u);
  EXPECT_FALSE(rig.store.Find(host.allocationId));
  EXPECT_FALSE(rig.store.Find(joiner.allocationId));
  EXPECT_EQ(rig.service.JoinCodeFor(host.allocationId).error(), ErrorCode::AllocationNotFound);
  EXPECT_EQ(rig.service.Join(code).error(), ErrorCode::JoinCodeNotFound);

  // Its ports are closed: the system lets anyone take them again.
  for (std::uint16_t port : {host.endpoint.port, joinerPort}) {
    // A plain socket without address reuse, so bind fails while another socket still holds the
    // port.
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address = UdpSocket::Loopback(port);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0) << "port " << port;
    close(fd);
  }

  // One line per allocation bound or freed, and none names a player's address or secrets.
  EXPECT_EQ(log.Count(engine::LogLevel::Info, "bound as"), 2);
  // The unbound allocation logs a line here but none for binding, hence 3 against 2.
  EXPECT_EQ(log.Count(engine::LogLevel::Info, "freed"), 3);
  for (const engine::LogLine& line : log.Lines()) {
    for (std::uint16_t port : {hostSocket.port(), joinerSocket.port()}) {
      EXPECT_EQ(line.message.find(":" + std::to_string(port)), std::string::npos) << line.message;
    }
  }
}

}  // namespace
