#include "support/LossyLink.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "engine/math/Random.h"

namespace nettest {

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<unsigned char>;

constexpr std::size_t kMaxDatagram = 65536;
// Deep socket buffers, so a burst from a test never overflows the link before its thread reads.
constexpr int kSocketBuffer = 4 << 20;

int Index(Direction direction) { return direction == Direction::ToTarget ? 0 : 1; }

[[noreturn]] void Fail(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

sockaddr_in Address(in_addr_t host, uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = host;
  address.sin_port = htons(port);
  return address;
}

sockaddr_in Loopback(uint16_t port) { return Address(htonl(INADDR_LOOPBACK), port); }

bool SameAddress(const sockaddr_in& a, const sockaddr_in& b) {
  return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

// A non-blocking UDP socket bound to a port of a loopback address (127.0.0.1 unless told).
int OpenSocket(uint16_t port, in_addr_t host = htonl(INADDR_LOOPBACK)) {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) Fail("LossyLink: socket");
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kSocketBuffer, sizeof kSocketBuffer);
  setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kSocketBuffer, sizeof kSocketBuffer);
  sockaddr_in address = Address(host, port);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0) {
    int error = errno;
    close(fd);
    errno = error;
    Fail("LossyLink: bind");
  }
  return fd;
}

uint16_t BoundPort(int fd) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) < 0) Fail("LossyLink: getsockname");
  return ntohs(address.sin_port);
}

// A draw in [0, 1] meets a probability; 1 always does and 0 never.
bool Happens(double probability, float draw) { return probability >= 1.0 || draw < probability; }

// One datagram waiting in a lane. Entries are ordered by due time and then by arrival, so equal
// due times keep arrival order.
struct Route {
  int fd = -1;  // the socket it leaves from
  sockaddr_in to{};
};

struct Entry {
  Bytes bytes;
  Route route;
  bool holdBack = false;
  int depth = 1;
  int holdMs = 0;
};
using Key = std::pair<Clock::time_point, uint64_t>;

struct Held {
  Bytes bytes;
  Route route;
  int remaining = 0;  // later datagrams still to go past
  bool overtaken = false;
  Clock::time_point deadline;
};

// One direction: its settings, generator, queues and counters.
struct Lane {
  Impairment impairment;
  engine::Random random;
  std::map<Key, Entry> scheduled;
  std::vector<Held> held;
  LinkCounters counters;
};

}  // namespace

struct LossyLink::State {
  uint16_t targetPort;
  uint64_t seed;
  uint16_t listenPort;
  std::optional<Mirror> mirror;

  // Settings and counters are shared with the test's thread; the queues belong to the worker.
  mutable std::mutex mutex;
  std::array<Lane, 2> lanes;

  std::thread worker;
  std::atomic<bool> stopping{false};
  bool running = false;
  // Facing the clients: one socket, or a mirror's one per port of its range.
  std::vector<int> listenFds;
  // A plain link's one upstream socket, opened at the start and given to its first client.
  int spareUpstreamFd = -1;
  int wakeRead = -1;
  int wakeWrite = -1;
  sockaddr_in target{};
  struct Client {
    sockaddr_in address{};
    int upstreamFd = -1;  // faces the target
  };
  std::vector<Client> clients;
  bool clientsChanged = false;
  uint64_t arrivals = 0;
  Bytes buffer = Bytes(kMaxDatagram);

  void CloseAll() {
    for (int& fd : listenFds) close(fd);
    listenFds.clear();
    for (Client& c : clients) {
      if (c.upstreamFd != spareUpstreamFd) close(c.upstreamFd);
    }
    clients.clear();
    for (int* fd : {&spareUpstreamFd, &wakeRead, &wakeWrite}) {
      if (*fd >= 0) close(*fd);
      *fd = -1;
    }
  }

  // Where the listening socket at `index` leads.
  sockaddr_in TargetOf(std::size_t index) const {
    return mirror ? Loopback(static_cast<uint16_t>(mirror->firstPort + index)) : target;
  }
  // Which listening socket stands for the target that sent `from`; none for a stranger.
  std::optional<std::size_t> ListenerFor(const sockaddr_in& from) const {
    if (!mirror) return SameAddress(from, target) ? std::optional<std::size_t>(0) : std::nullopt;
    uint16_t port = ntohs(from.sin_port);
    if (from.sin_addr.s_addr != htonl(INADDR_LOOPBACK) || port < mirror->firstPort || port - mirror->firstPort >= mirror->count) {
      return std::nullopt;
    }
    return static_cast<std::size_t>(port - mirror->firstPort);
  }
  // The client that sent `from`, taken on when it is new and the link has room for it.
  Client* ClientFor(const sockaddr_in& from) {
    for (Client& c : clients) {
      if (SameAddress(c.address, from)) return &c;
    }
    if (!mirror) {
      if (!clients.empty()) return nullptr;
      clients.push_back({from, spareUpstreamFd});
    } else {
      int fd = -1;
      try {
        fd = OpenSocket(0);
      } catch (const std::system_error&) {
        return nullptr;  // out of sockets: the datagram is lost, as on a full NAT
      }
      clients.push_back({from, fd});
    }
    clientsChanged = true;
    return &clients.back();
  }

  // Counters change together under one lock, so a reader never sees a datagram both sent and
  // still in flight, or arrived and not yet anywhere.
  void Send(Lane& lane, const Route& route, const Bytes& bytes, bool overtaken) {
    // A datagram the kernel refuses counts as forwarded all the same: the link has passed it on,
    // and what lies beyond the link is the peers' concern.
    sendto(route.fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&route.to), sizeof route.to);
    std::lock_guard lock(mutex);
    ++lane.counters.forwarded;
    --lane.counters.inFlight;
    if (overtaken) ++lane.counters.reordered;
  }

  void Admit(Lane& lane, Route route, Bytes bytes, Clock::time_point now) {
    Impairment impairment;
    {
      std::lock_guard lock(mutex);
      impairment = lane.impairment;
    }
    // Four draws for every datagram, taken whether or not they are used, so a datagram's fate
    // depends on the seed and its place in the stream alone.
    float lossDraw = lane.random.Value();
    float duplicateDraw = lane.random.Value();
    float reorderDraw = lane.random.Value();
    float jitterDraw = lane.random.Value();

    bool drop = Happens(impairment.loss, lossDraw);
    bool twice = !drop && Happens(impairment.duplicate, duplicateDraw);
    int delayMs = std::max(0, impairment.delayMs) +
                  static_cast<int>(jitterDraw * static_cast<float>(std::max(0, impairment.jitterMs)) + 0.5f);
    if (!drop) {
      Clock::time_point due = now + std::chrono::milliseconds(delayMs);
      Entry entry{std::move(bytes), route, Happens(impairment.reorder, reorderDraw), std::max(1, impairment.reorderDepth),
                  std::max(0, impairment.reorderHoldMs)};
      if (twice) lane.scheduled.emplace(Key{due, arrivals++}, Entry{entry.bytes, route, false, 1, 0});
      lane.scheduled.emplace(Key{due, arrivals++}, std::move(entry));
    }
    std::lock_guard lock(mutex);
    ++lane.counters.received;
    if (drop) ++lane.counters.dropped;
    if (twice) ++lane.counters.duplicated;
    if (!drop && delayMs > 0) ++lane.counters.delayed;
    if (!drop) lane.counters.inFlight += twice ? 2 : 1;
  }

  void Release(Lane& lane, Clock::time_point now) {
    while (!lane.scheduled.empty() && lane.scheduled.begin()->first.first <= now) {
      auto node = lane.scheduled.extract(lane.scheduled.begin());
      Entry& entry = node.mapped();
      if (entry.holdBack) {
        Clock::time_point deadline = now + std::chrono::milliseconds(entry.holdMs);
        lane.held.push_back(Held{std::move(entry.bytes), entry.route, entry.depth, false, deadline});
        continue;
      }
      Send(lane, entry.route, entry.bytes, false);
      // Only datagrams that pass normally move the held ones along.
      for (Held& held : lane.held) {
        --held.remaining;
        held.overtaken = true;
      }
      ReleaseHeld(lane, [](const Held& held) { return held.remaining <= 0; });
    }
    ReleaseHeld(lane, [now](const Held& held) { return held.deadline <= now; });
  }

  template <typename Ready>
  void ReleaseHeld(Lane& lane, Ready ready) {
    for (auto it = lane.held.begin(); it != lane.held.end();) {
      if (!ready(*it)) {
        ++it;
        continue;
      }
      Send(lane, it->route, it->bytes, it->overtaken);
      it = lane.held.erase(it);
    }
  }

  // Milliseconds until the next datagram is due, rounded up so the wait never ends early; -1
  // when nothing waits.
  int WaitMs(Clock::time_point now) const {
    std::optional<Clock::time_point> next;
    auto consider = [&next](Clock::time_point at) { next = next ? std::min(*next, at) : at; };
    for (const Lane& lane : lanes) {
      if (!lane.scheduled.empty()) consider(lane.scheduled.begin()->first.first);
      for (const Held& held : lane.held) consider(held.deadline);
    }
    if (!next) return -1;
    if (*next <= now) return 0;
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - now).count();
    return static_cast<int>(std::min<decltype(wait)>(wait, 60'000));
  }

  // From a client, to the target behind listening socket `index`.
  void DrainListener(std::size_t index, Clock::time_point now) {
    int fd = listenFds[index];
    sockaddr_in from{};
    while (Receive(fd, from)) {
      Client* client = ClientFor(from);
      if (client == nullptr) continue;
      Admit(lanes[0], Route{client->upstreamFd, TargetOf(index)}, Bytes(buffer.begin(), buffer.begin() + lastSize), now);
    }
  }

  // From the target, back to the client whose upstream socket it reached.
  void DrainUpstream(std::size_t clientIndex, Clock::time_point now) {
    int fd = clients[clientIndex].upstreamFd;
    sockaddr_in from{};
    while (Receive(fd, from)) {
      std::optional<std::size_t> listener = ListenerFor(from);
      if (!listener) continue;
      Admit(lanes[1], Route{listenFds[*listener], clients[clientIndex].address}, Bytes(buffer.begin(), buffer.begin() + lastSize), now);
    }
  }

  bool Receive(int fd, sockaddr_in& from) {
    for (;;) {
      socklen_t length = sizeof from;
      ssize_t size = recvfrom(fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
      if (size >= 0) {
        lastSize = static_cast<std::size_t>(size);
        return true;
      }
      if (errno != EINTR) return false;
    }
  }
  std::size_t lastSize = 0;

  void Run() {
    // Listeners first, then the clients' upstream sockets, then the wake-up pipe.
    std::vector<pollfd> fds;
    auto rebuild = [&] {
      fds.clear();
      for (int fd : listenFds) fds.push_back({fd, POLLIN, 0});
      for (const Client& c : clients) fds.push_back({c.upstreamFd, POLLIN, 0});
      // A plain link's upstream socket is read before its client arrives, so nothing piles up there.
      if (clients.empty() && spareUpstreamFd >= 0) fds.push_back({spareUpstreamFd, POLLIN, 0});
      fds.push_back({wakeRead, POLLIN, 0});
      clientsChanged = false;
    };
    rebuild();
    while (!stopping.load()) {
      Clock::time_point now = Clock::now();
      for (Lane& lane : lanes) Release(lane, now);
      int ready = poll(fds.data(), fds.size(), WaitMs(Clock::now()));
      if (ready <= 0) continue;
      now = Clock::now();
      const std::size_t listeners = listenFds.size();
      const std::size_t known = clients.size();
      for (std::size_t i = 0; i < listeners; ++i) {
        if (fds[i].revents & POLLIN) DrainListener(i, now);
      }
      for (std::size_t i = 0; i < known && listeners + i < fds.size() - 1; ++i) {
        if (fds[listeners + i].revents & POLLIN) DrainUpstream(i, now);
      }
      if (known == 0 && spareUpstreamFd >= 0 && (fds[listeners].revents & POLLIN)) {
        // Nobody to hand it to yet.
        sockaddr_in from{};
        while (Receive(spareUpstreamFd, from)) {
        }
      }
      if (clientsChanged) rebuild();
    }
  }
};

LossyLink::LossyLink(uint16_t targetPort, uint64_t seed, uint16_t listenPort)
    : state_(std::make_unique<State>()) {
  state_->targetPort = targetPort;
  state_->seed = seed;
  state_->listenPort = listenPort;
}

LossyLink::LossyLink(const Mirror& mirror, uint64_t seed) : state_(std::make_unique<State>()) {
  if (mirror.count == 0 || mirror.firstPort == 0 || mirror.firstPort + mirror.count > 65536) {
    throw std::invalid_argument("LossyLink: a mirror needs a range of real ports");
  }
  state_->targetPort = 0;
  state_->seed = seed;
  state_->listenPort = mirror.firstPort;
  state_->mirror = mirror;
}

LossyLink::~LossyLink() { Stop(); }

void LossyLink::Start() {
  State& s = *state_;
  if (s.running) throw std::logic_error("LossyLink: already running");
  try {
    if (s.mirror) {
      in_addr host{};
      if (inet_pton(AF_INET, s.mirror->address.c_str(), &host) != 1) {
        throw std::invalid_argument("LossyLink: the mirror's address is no IPv4 address");
      }
      for (uint16_t i = 0; i < s.mirror->count; ++i) {
        s.listenFds.push_back(OpenSocket(static_cast<uint16_t>(s.mirror->firstPort + i), host.s_addr));
      }
    } else {
      s.listenFds.push_back(OpenSocket(s.listenPort));
      s.listenPort = BoundPort(s.listenFds.front());
      s.spareUpstreamFd = OpenSocket(0);
    }
    int wake[2];
    if (pipe2(wake, O_NONBLOCK | O_CLOEXEC) < 0) Fail("LossyLink: pipe");
    s.wakeRead = wake[0];
    s.wakeWrite = wake[1];
  } catch (...) {
    s.CloseAll();
    throw;
  }
  s.target = Loopback(s.targetPort);
  s.clients.clear();
  s.arrivals = 0;
  {
    std::lock_guard lock(s.mutex);
    for (int i = 0; i < 2; ++i) {
      Lane& lane = s.lanes[static_cast<std::size_t>(i)];
      // Each direction draws from a stream of its own, so traffic one way never shifts the other.
      lane.random.Seed(s.seed * 2 + static_cast<uint64_t>(i));
      lane.scheduled.clear();
      lane.held.clear();
      lane.counters = {};
    }
  }
  s.stopping = false;
  s.worker = std::thread([&s] { s.Run(); });
  s.running = true;
}

void LossyLink::Stop() {
  State& s = *state_;
  if (!s.running) return;
  s.stopping = true;
  char byte = 0;
  [[maybe_unused]] ssize_t written = write(s.wakeWrite, &byte, 1);
  s.worker.join();
  s.CloseAll();
  std::lock_guard lock(s.mutex);
  for (Lane& lane : s.lanes) {
    lane.scheduled.clear();
    lane.held.clear();
    lane.counters.inFlight = 0;
  }
  s.running = false;
}

bool LossyLink::Running() const { return state_->running; }

uint16_t LossyLink::Port() const { return state_->listenPort; }

void LossyLink::Set(Direction direction, const Impairment& impairment) {
  std::lock_guard lock(state_->mutex);
  state_->lanes[static_cast<std::size_t>(Index(direction))].impairment = impairment;
}

void LossyLink::SetBoth(const Impairment& impairment) {
  Set(Direction::ToTarget, impairment);
  Set(Direction::ToClient, impairment);
}

Impairment LossyLink::Get(Direction direction) const {
  std::lock_guard lock(state_->mutex);
  return state_->lanes[static_cast<std::size_t>(Index(direction))].impairment;
}

uint16_t LossyLink::FreeMirrorRange(const std::string& address, uint16_t count, uint64_t seed) {
  in_addr host{};
  if (count == 0 || inet_pton(AF_INET, address.c_str(), &host) != 1) return 0;
  engine::Random random;
  random.Seed(seed ^ static_cast<uint64_t>(getpid()));
  // Above the registered ports and below the system's own range for ephemeral ones.
  constexpr int kLow = 20000;
  constexpr int kHigh = 32000;
  for (int attempt = 0; attempt < 200; ++attempt) {
    auto first = static_cast<uint16_t>(kLow + static_cast<int>(random.Value() * static_cast<float>(kHigh - kLow - count)));
    std::vector<int> held;
    bool free = true;
    for (uint16_t i = 0; i < count && free; ++i) {
      for (in_addr_t on : {htonl(INADDR_LOOPBACK), host.s_addr}) {
        try {
          held.push_back(OpenSocket(static_cast<uint16_t>(first + i), on));
        } catch (const std::system_error&) {
          free = false;
          break;
        }
      }
    }
    for (int fd : held) close(fd);
    if (free) return first;
  }
  return 0;
}

LinkCounters LossyLink::Counters(Direction direction) const {
  std::lock_guard lock(state_->mutex);
  return state_->lanes[static_cast<std::size_t>(Index(direction))].counters;
}

}  // namespace nettest
