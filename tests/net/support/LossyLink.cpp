#include "net/support/LossyLink.h"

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

sockaddr_in Loopback(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  return address;
}

bool SameAddress(const sockaddr_in& a, const sockaddr_in& b) {
  return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

// A non-blocking UDP socket bound to a loopback port.
int OpenSocket(uint16_t port) {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) Fail("LossyLink: socket");
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kSocketBuffer, sizeof kSocketBuffer);
  setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kSocketBuffer, sizeof kSocketBuffer);
  sockaddr_in address = Loopback(port);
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
struct Entry {
  Bytes bytes;
  bool holdBack = false;
  int depth = 1;
  int holdMs = 0;
};
using Key = std::pair<Clock::time_point, uint64_t>;

struct Held {
  Bytes bytes;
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

  // Settings and counters are shared with the test's thread; the queues belong to the worker.
  mutable std::mutex mutex;
  std::array<Lane, 2> lanes;

  std::thread worker;
  std::atomic<bool> stopping{false};
  bool running = false;
  int listenFd = -1;    // faces the client
  int upstreamFd = -1;  // faces the target
  int wakeRead = -1;
  int wakeWrite = -1;
  sockaddr_in target{};
  sockaddr_in client{};
  bool haveClient = false;
  uint64_t arrivals = 0;
  Bytes buffer = Bytes(kMaxDatagram);

  void CloseAll() {
    for (int* fd : {&listenFd, &upstreamFd, &wakeRead, &wakeWrite}) {
      if (*fd >= 0) close(*fd);
      *fd = -1;
    }
  }

  // Counters change together under one lock, so a reader never sees a datagram both sent and
  // still in flight, or arrived and not yet anywhere.
  void Send(Lane& lane, const Bytes& bytes, bool overtaken) {
    int fd = &lane == &lanes[0] ? upstreamFd : listenFd;
    const sockaddr_in& to = &lane == &lanes[0] ? target : client;
    // A datagram the kernel refuses counts as forwarded all the same: the link has passed it on,
    // and what lies beyond the link is the peers' concern.
    sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    std::lock_guard lock(mutex);
    ++lane.counters.forwarded;
    --lane.counters.inFlight;
    if (overtaken) ++lane.counters.reordered;
  }

  void Admit(Lane& lane, Bytes bytes, Clock::time_point now) {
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
      Entry entry{std::move(bytes), Happens(impairment.reorder, reorderDraw), std::max(1, impairment.reorderDepth),
                  std::max(0, impairment.reorderHoldMs)};
      if (twice) lane.scheduled.emplace(Key{due, arrivals++}, Entry{entry.bytes, false, 1, 0});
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
        lane.held.push_back(Held{std::move(entry.bytes), entry.depth, false, deadline});
        continue;
      }
      Send(lane, entry.bytes, false);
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
      Send(lane, it->bytes, it->overtaken);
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

  void Drain(int fd, Clock::time_point now) {
    for (;;) {
      sockaddr_in from{};
      socklen_t length = sizeof from;
      ssize_t size = recvfrom(fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
      if (size < 0) {
        if (errno == EINTR) continue;
        return;
      }
      Bytes bytes(buffer.begin(), buffer.begin() + size);
      if (fd == listenFd) {
        if (!haveClient) {
          client = from;
          haveClient = true;
        }
        if (SameAddress(from, client)) Admit(lanes[0], std::move(bytes), now);
      } else if (haveClient && SameAddress(from, target)) {
        Admit(lanes[1], std::move(bytes), now);
      }
    }
  }

  void Run() {
    std::array<pollfd, 3> fds{{{listenFd, POLLIN, 0}, {upstreamFd, POLLIN, 0}, {wakeRead, POLLIN, 0}}};
    while (!stopping.load()) {
      Clock::time_point now = Clock::now();
      for (Lane& lane : lanes) Release(lane, now);
      int ready = poll(fds.data(), fds.size(), WaitMs(Clock::now()));
      if (ready <= 0) continue;
      now = Clock::now();
      if (fds[0].revents & POLLIN) Drain(listenFd, now);
      if (fds[1].revents & POLLIN) Drain(upstreamFd, now);
    }
  }
};

LossyLink::LossyLink(uint16_t targetPort, uint64_t seed, uint16_t listenPort)
    : state_(std::make_unique<State>()) {
  state_->targetPort = targetPort;
  state_->seed = seed;
  state_->listenPort = listenPort;
}

LossyLink::~LossyLink() { Stop(); }

void LossyLink::Start() {
  State& s = *state_;
  if (s.running) throw std::logic_error("LossyLink: already running");
  try {
    s.listenFd = OpenSocket(s.listenPort);
    s.listenPort = BoundPort(s.listenFd);
    s.upstreamFd = OpenSocket(0);
    int wake[2];
    if (pipe2(wake, O_NONBLOCK | O_CLOEXEC) < 0) Fail("LossyLink: pipe");
    s.wakeRead = wake[0];
    s.wakeWrite = wake[1];
  } catch (...) {
    s.CloseAll();
    throw;
  }
  s.target = Loopback(s.targetPort);
  s.haveClient = false;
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

LinkCounters LossyLink::Counters(Direction direction) const {
  std::lock_guard lock(state_->mutex);
  return state_->lanes[static_cast<std::size_t>(Index(direction))].counters;
}

}  // namespace nettest
