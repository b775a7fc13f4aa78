// Datagrams per second through one relay allocation on loopback: a host and a joiner, bound as the
// networking layer binds them, pass fixed-size datagrams one way and then the other, with a
// bounded number in flight so the figure is the relay's pace rather than the socket buffers'.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sodium.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/log/Log.h"
#include "services/server/relay/AllocationStore.h"
#include "services/server/relay/RelayServer.h"
#include "services/server/relay/RelayService.h"
#include "services/server/relay/RelaySignature.h"

namespace {

namespace relay = services::api::relay;
using Clock = std::chrono::steady_clock;

// Defaults for a run: with 64 datagrams of 100 bytes in flight, at most 6400 payload bytes are
// queued at a time.
struct Options {
  long datagrams = 200000;
  std::size_t size = 100;
  int window = 64;
};

// The port stays zero, so the kernel picks a free one and both sockets can share the loopback
// address. Non-blocking mode lets Pass empty the queue and stop at the first failed recv.
int OpenLoopbackSocket() {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    std::perror("socket");
    std::exit(1);
  }
  // Asks for 1 MiB of receive queue, so that a full window waits there instead of being dropped;
  // the kernel may grant less.
  int buffer = 1 << 20;
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof(buffer));
  return fd;
}

// The result of sendto is not looked at: Pass counts a refused datagram as sent and later finds it
// among the lost.
void SendTo(int fd, std::uint16_t port, const std::vector<std::uint8_t>& bytes) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(port);
  sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
}

// False means that the time ran out or that poll failed; callers treat both as silence.
bool WaitReadable(int fd, int milliseconds) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, milliseconds) > 0;
}

// Sends a BIND from `fd` until the relay answers BOUND.
bool Bind(int fd, std::uint16_t port, const relay::Bind& bind, const relay::AllocationKey& key) {
  // Signed once, so each attempt repeats the same bytes, nonce included. Ten attempts of 200 ms
  // give the relay about two seconds.
  std::vector<std::uint8_t> wire = services::server::SignBind(bind, key);
  for (int attempt = 0; attempt < 10; ++attempt) {
    SendTo(fd, port, wire);
    std::uint8_t answer[64];
    if (!WaitReadable(fd, 200)) continue;
    ssize_t n = recv(fd, answer, sizeof(answer), 0);
    // A failed recv returns -1, which becomes an empty span here rather than a huge length. Any
    // answer other than Bound leads to another attempt.
    std::optional<relay::Message> message = relay::Decode(std::span<const std::uint8_t>(answer, n > 0 ? n : 0));
    if (message && std::holds_alternative<relay::Bound>(*message)) return true;
  }
  return false;
}

struct Run {
  long received = 0;
  double seconds = 0;
};

// Keeps sent - received - lost at or below the window while sending, and ends once received + lost
// reaches the requested count. With a window of 64, if 60 arrive and then nothing does for 50 ms,
// lost becomes 4, nothing is in flight and 64 more may go out.
Run Pass(int from, std::uint16_t toPort, int to, const Options& options) {
  std::vector<std::uint8_t> payload(options.size, 0xA5);
  std::vector<std::uint8_t> buffer(2048);
  long sent = 0, received = 0, lost = 0;
  Clock::time_point start = Clock::now();
  while (received + lost < options.datagrams) {
    while (sent - received - lost < options.window && sent < options.datagrams) {
      SendTo(from, toPort, payload);
      ++sent;
    }
    if (!WaitReadable(to, 50)) {
      // Whatever is still out is taken as lost, which opens the window again.
      lost = sent - received;
      continue;
    }
    while (recv(to, buffer.data(), buffer.size(), 0) > 0) ++received;
  }
  // The clock also covers the 50 ms waits, so losses lower the rate as well as the count.
  return {received, std::chrono::duration<double>(Clock::now() - start).count()};
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string flag = argv[i];
    if (flag == "--datagrams") options.datagrams = std::atol(argv[i + 1]);
    else if (flag == "--size") options.size = static_cast<std::size_t>(std::atol(argv[i + 1]));
    else if (flag == "--window") options.window = std::atoi(argv[i + 1]);
    else {
      std::fprintf(stderr, "usage: relay_bench [--datagrams N] [--size BYTES] [--window N]\n");
      return 2;
    }
  }
  // Must come before the keys and nonces are used. It returns 1 when the library is already
  // initialised, so only a negative result is a failure.
  if (sodium_init() < 0) return 1;
  engine::Log::SetMinimumLevel(engine::LogLevel::Warning);

  services::server::MemoryAllocationStore store;
  services::server::RelayServer server(store);
  services::server::RelayServerOptions serverOptions;
  // The caps would measure themselves; the bench measures the forwarding.
  serverOptions.limits.packetsPerSecond = 1e12;
  serverOptions.limits.bytesPerSecond = 1e15;
  if (!server.Start(serverOptions)) return 1;
  services::server::RelayService service(store, server);

  auto host = service.CreateAllocation(1);
  auto joiner = service.Join(service.JoinCodeFor(host.value().allocationId).value());
  const std::uint16_t hostPort = host.value().endpoint.port;
  // The joiner has an allocation of its own, whose port is read from the store; the host sends
  // there to reach the joiner.
  const std::uint16_t joinerPort = store.Find(joiner.value().allocationId)->endpoint.port;
  int hostSocket = OpenLoopbackSocket();
  int joinerSocket = OpenLoopbackSocket();
  // Wall-clock seconds since the epoch for the BIND messages; the passes are timed on the steady
  // clock instead.
  const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::system_clock::now().time_since_epoch()).count();
  relay::Nonce hostNonce{}, joinerNonce{};
  randombytes_buf(hostNonce.data(), hostNonce.size());
  randombytes_buf(joinerNonce.data(), joinerNonce.size());
  // Both sockets bind at the host's port, the host first: the || goes on to the joiner only after
  // the host is bound. The joiner also presents the host's connection data, which the host leaves
  // out.
  if (!Bind(hostSocket, hostPort, {host.value().allocationId, host.value().connectionData, std::nullopt, now, hostNonce},
            host.value().key) ||
      !Bind(joinerSocket, hostPort,
            {joiner.value().allocationId, joiner.value().connectionData, joiner.value().hostConnectionData, now, joinerNonce},
            joiner.value().key)) {
    std::fprintf(stderr, "relay_bench: the relay did not bind\n");
    return 1;
  }

  std::printf("relay_bench: %ld datagrams of %zu bytes each way through one allocation on loopback, %d in flight\n",
              options.datagrams, options.size, options.window);
  struct Direction {
    const char* name;
    int from;
    std::uint16_t port;
    int to;
  };
  // Each direction sends to the receiver's port: the joiner to hostPort, the host to joinerPort.
  for (const Direction& d : {Direction{"joiner -> host", joinerSocket, hostPort, hostSocket},
                             Direction{"host -> joiner", hostSocket, joinerPort, joinerSocket}}) {
    Run run = Pass(d.from, d.port, d.to, options);
    // Rates count arrived payload only, without headers, and a megabyte is 1e6 bytes: 200000
    // datagrams of 100 bytes in 0.5 s print as 400000 datagrams/s and 40.0 MB/s.
    std::printf("  %-15s %10.0f datagrams/s  %8.1f MB/s  %ld of %ld arrived\n", d.name, run.received / run.seconds,
                run.received * static_cast<double>(options.size) / run.seconds / 1e6, run.received, options.datagrams);
  }
  // Read after both passes, so the totals cover the two directions together.
  services::server::RelayCounters counters = server.Counters();
  std::printf("  relay: %llu forwarded, %llu dropped for a failed send\n",
              static_cast<unsigned long long>(counters.forwardedPackets),
              static_cast<unsigned long long>(counters.Dropped(services::server::RelayDrop::SendFailed)));
  close(hostSocket);
  close(joinerSocket);
  server.Stop();
  return 0;
}
