/*
 * Gives the relay tests a running relay, plain UDP sockets and helpers that build and recognise
 * BIND exchanges. RelayRig owns the clock, store, server and service; a test gets allocations from
 * it, builds a BIND with HostBind or JoinerBind, and passes that to BindFrom, which signs it,
 * sends it and waits for the answer. Timestamps come from the rig's manual clock, while waiting
 * for datagrams uses real sleeps through Eventually.
 */
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sodium.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "services/api/RelayWire.h"
#include "services/server/relay/AllocationStore.h"
#include "services/server/relay/RelayClock.h"
#include "services/server/relay/RelayServer.h"
#include "services/server/relay/RelayService.h"
#include "services/server/relay/RelaySignature.h"

namespace relaytest {

namespace relay = services::api::relay;
using Bytes = std::vector<std::uint8_t>;

// Polls until `done` holds, a bounded number of times with short sleeps; no deadline in seconds.
template <class Predicate>
bool Eventually(Predicate done, int tries = 4000) {
  // The default 4000 tries with 500 µs sleeps give at least 2 s of waiting before failure.
  for (int i = 0; i < tries; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  // One more look, so a condition met during the last sleep still counts.
  return done();
}

// When length exceeds bytes.size(), the datagram was cut to fit the receive buffer.
struct Datagram {
  Bytes bytes;
  std::size_t length = 0;  // as sent, even past the buffer
  std::uint16_t fromPort = 0;
};

// A plain UDP socket on loopback, standing in for a game socket.
class UdpSocket {
 public:
  // Binding to port 0 lets the system pick a free port, which getsockname then reads back. The
  // socket is non-blocking so that TryReceive can return at once when nothing is waiting.
  UdpSocket() {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    sockaddr_in address = Loopback(0);
    EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    socklen_t length = sizeof(address);
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~UdpSocket() { close(fd_); }
  // The destructor closes the descriptor, so a copy would close it twice.
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;

  // Takes the port in host byte order and converts it; port 0 asks for any free one when binding.
  static sockaddr_in Loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
  }

  std::uint16_t port() const { return port_; }
  int fd() const { return fd_; }

  void SendTo(std::uint16_t port, const Bytes& bytes) const {
    sockaddr_in to = Loopback(port);
    ssize_t sent = sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
    EXPECT_EQ(sent, static_cast<ssize_t>(bytes.size()));
  }

  std::optional<Datagram> TryReceive() const {
    Datagram got;
    got.bytes.resize(2048);
    sockaddr_in from{};
    socklen_t length = sizeof(from);
    // MSG_TRUNC makes recvfrom return the full size of the datagram: one of 3000 bytes gives
    // length 3000 but 2048 stored bytes.
    ssize_t n = recvfrom(fd_, got.bytes.data(), got.bytes.size(), MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &length);
    // Only a negative result means nothing was received; 0 is a valid empty datagram.
    if (n < 0) return std::nullopt;
    got.length = static_cast<std::size_t>(n);
    got.bytes.resize(std::min(got.length, got.bytes.size()));
    got.fromPort = ntohs(from.sin_port);
    return got;
  }

  std::optional<Datagram> Receive() const {
    std::optional<Datagram> got;
    // The predicate stores what it receives, so after a timeout got is still empty.
    Eventually([&] { return (got = TryReceive()).has_value(); });
    return got;
  }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

// Fresh random bytes for each BIND, so that one is not mistaken for a replay of another.
inline relay::Nonce NewNonce() {
  relay::Nonce nonce{};
  randombytes_buf(nonce.data(), nonce.size());
  return nonce;
}

inline std::int64_t UnixSeconds(const services::server::RelayClock& clock) {
  return std::chrono::duration_cast<std::chrono::seconds>(clock.Now().time_since_epoch()).count();
}

// A BIND as the networking layer would make it.
inline relay::Bind HostBind(const services::server::HostAllocation& host, std::int64_t unixSeconds) {
  // The empty third field, the host's connection data, is what sets a host's BIND apart from a
  // joiner's.
  return relay::Bind{host.allocationId, host.connectionData, std::nullopt, unixSeconds, NewNonce()};
}
inline relay::Bind JoinerBind(const services::server::JoinAllocation& joiner, std::int64_t unixSeconds) {
  return relay::Bind{joiner.allocationId, joiner.connectionData, joiner.hostConnectionData, unixSeconds, NewNonce()};
}

inline std::optional<relay::Message> Decoded(const std::optional<Datagram>& datagram) {
  if (!datagram) return std::nullopt;
  return relay::Decode(datagram->bytes);
}

// Comparing the nonce ties the BOUND to this BIND, so an answer to another one does not pass.
inline bool IsBoundFor(const std::optional<Datagram>& datagram, const relay::Nonce& nonce) {
  std::optional<relay::Message> message = Decoded(datagram);
  return message && std::holds_alternative<relay::Bound>(*message) && std::get<relay::Bound>(*message).nonce == nonce;
}

// A relay on loopback with its store, service and a clock that moves only when told.
struct RelayRig {
  explicit RelayRig(services::server::RelayLimits limits = {}) {
    services::server::RelayServerOptions options;
    options.limits = limits;
    // EXPECT rather than ASSERT, because a fatal assertion returns from its function and cannot be
    // used in a constructor.
    EXPECT_TRUE(server.Start(options));
  }

  services::server::HostAllocation NewHost(int maxConnections = 4) {
    auto created = service.CreateAllocation(maxConnections);
    EXPECT_TRUE(created.ok()) << created.message();
    return created.value();
  }
  // Goes through the join code as a player would, so each call uses up one of the host's
  // connections.
  services::server::JoinAllocation NewJoiner(const services::server::HostAllocation& host) {
    auto code = service.JoinCodeFor(host.allocationId);
    EXPECT_TRUE(code.ok());
    auto joined = service.Join(code.value());
    EXPECT_TRUE(joined.ok()) << joined.message();
    return joined.value();
  }
  // Reads the same clock the server was given, so a BIND stamped with it is current however far a
  // test has advanced time.
  std::int64_t Now() const { return UnixSeconds(*clock); }

  // Binds from `socket` and waits for the relay's BOUND.
  void BindFrom(const UdpSocket& socket, const relay::Bind& bind, const relay::AllocationKey& key, std::uint16_t port) {
    // Joiners also pass the host's port here, since the relay expects their BIND there.
    socket.SendTo(port, services::server::SignBind(bind, key));
    ASSERT_TRUE(IsBoundFor(socket.Receive(), bind.nonce));
  }

  // Members are built in this order and destroyed in reverse: the server needs the clock and
  // store, and the service needs the store and server. The clock is shared with the server, so
  // advancing it here moves the relay's time.
  std::shared_ptr<services::server::ManualRelayClock> clock = std::make_shared<services::server::ManualRelayClock>();
  services::server::MemoryAllocationStore store;
  services::server::RelayServer server{store, clock};
  services::server::RelayService service{store, server};
};

}  // namespace relaytest
