#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>

#include "services/api/RelayWire.h"
#include "services/server/relay/AllocationStore.h"
#include "services/server/relay/RelayClock.h"

namespace services::server {

// What the relay allows, in one place. A 60 Hz match sends some 60 to 120 datagrams a second each
// way; the caps leave room for bursts of resends and still stop a flood.
struct RelayLimits {
  double packetsPerSecond = 400;         // per joiner's link, both ways together
  double bytesPerSecond = 256 * 1024;    // likewise
  std::size_t maxDatagram = 1400;        // larger ones are dropped
  std::chrono::seconds bindWindow{30};   // how far a BIND's time may lie from the relay's clock
  std::chrono::seconds idleTimeout{60};  // an allocation without traffic this long is freed
  std::size_t noncesPerAllocation = 64;  // kept for the window; a BIND beyond them is refused
  std::size_t maxAllocations = 4096;
};

struct RelayServerOptions {
  std::string listenHost = "127.0.0.1";
  std::uint16_t listenPort = 0;  // 0: the system chooses; Port() reads it back
  std::string publicHost;        // written into endpoints; empty: the listen host
  // The ports allocations take, [first, first + count); a count of 0 lets the system choose.
  std::uint16_t firstAllocationPort = 0;
  std::uint16_t allocationPortCount = 0;
  RelayLimits limits;
};

// Why a datagram was dropped without being forwarded. Counted, never answered.
enum class RelayDrop : std::size_t {
  Unbound,       // from an address no BIND has bound at that port
  Oversized,     // over the datagram cap
  Malformed,     // starts as a relay message but is none
  RateLimited,   // over its link's packet or byte cap
  HostNotBound,  // a joiner's, while its host has not bound yet
  NoRoute,       // from a bound address to a port that leads nowhere for it
  SendFailed,
  Count,
};

struct RelayCounters {
  std::uint64_t forwardedPackets = 0;
  std::uint64_t forwardedBytes = 0;
  std::uint64_t binds = 0;  // BINDs accepted, first ones and repeats
  std::uint64_t sweeps = 0;
  std::uint64_t freed = 0;
  std::array<std::uint64_t, static_cast<std::size_t>(RelayDrop::Count)> dropped{};
  std::array<std::uint64_t, 16> refused{};  // by api::relay::Refusal value

  std::uint64_t Dropped(RelayDrop reason) const { return dropped[static_cast<std::size_t>(reason)]; }
  std::uint64_t Refused(api::relay::Refusal reason) const { return refused[static_cast<std::size_t>(reason)]; }
};

// The UDP forwarder. Each allocation owns one port. A host binds from its game socket with a BIND
// to its own port; a joiner binds with a BIND to its host's port. Then a joiner's datagrams to the
// host's port go on to the host from the joiner's own port, and the host's datagrams to that port
// go back to the joiner from the host's port: the host sees each joiner as a peer of its own, and
// a joiner sees the host at the host's port. One thread polls every socket.
//
// A joiner may bind before its host; its datagrams wait for nothing and are dropped until the host
// binds. Any datagram from a bound address counts as traffic, so a host waiting alone keeps its
// allocation by binding again (a fresh nonce) within the idle timeout.
class RelayServer {
 public:
  explicit RelayServer(AllocationStore& store,
                       std::shared_ptr<const RelayClock> clock = std::make_shared<SystemRelayClock>());
  ~RelayServer();
  RelayServer(const RelayServer&) = delete;
  RelayServer& operator=(const RelayServer&) = delete;

  // Binds the listen socket and starts the thread; false (and a logged reason) when it cannot.
  bool Start(const RelayServerOptions& options);
  // Stops the thread and closes every port. Allocations left in the store are forgotten here.
  void Stop();
  bool IsRunning() const { return running_.load(); }

  std::uint16_t Port() const { return listenPort_; }
  const std::string& PublicHost() const { return publicHost_; }

  // Opens the port of a new allocation, or nothing when no port is free.
  std::optional<std::uint16_t> OpenAllocation(const std::string& allocationId);
  // Closes an allocation's port, for a caller that could not complete it.
  void CloseAllocation(const std::string& allocationId);
  std::size_t OpenAllocations() const;

  RelayCounters Counters() const;

 private:
  struct Link;
  struct Socket;

  void Run();
  void Drain(std::uint64_t token);
  void Handle(Socket& at, std::uint64_t from, std::span<const std::uint8_t> datagram, std::size_t length);
  void HandleBind(Socket& at, std::uint64_t from, const api::relay::ReceivedBind& bind);
  void Forward(Socket& at, std::uint64_t from, std::span<const std::uint8_t> datagram);
  void Send(int fd, std::uint64_t to, std::span<const std::uint8_t> datagram, bool forwarded);
  void Answer(Socket& at, std::uint64_t to, std::span<const std::uint8_t> message);
  void Refuse(Socket& at, std::uint64_t to, api::relay::Refusal reason, const api::relay::Nonce& nonce);
  void Sweep(RelayClock::TimePoint now);
  void Free(const std::string& allocationId, std::string_view why);
  void Unbind(Link& link);
  std::optional<int> OpenSocket(std::uint16_t port);
  void CloseLinkLocked(const std::string& allocationId);

  AllocationStore& store_;
  std::shared_ptr<const RelayClock> clock_;
  RelayServerOptions options_;
  std::string publicHost_;
  std::uint32_t listenAddress_ = 0;  // network order
  std::uint16_t listenPort_ = 0;
  std::uint16_t nextPortOffset_ = 0;

  mutable std::mutex mutex_;
  std::unordered_map<std::uint64_t, std::unique_ptr<Socket>> sockets_;  // by epoll token
  std::unordered_map<std::string, std::unique_ptr<Link>> links_;        // by allocation id
  std::uint64_t nextToken_ = 1;
  std::uint64_t listenToken_ = 0;
  RelayCounters counters_;
  RelayClock::TimePoint lastSweep_{};

  int epoll_ = -1;
  int wake_ = -1;
  std::atomic<bool> running_{false};
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace services::server
