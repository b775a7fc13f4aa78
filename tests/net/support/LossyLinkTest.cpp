// The lossy link itself, over real loopback sockets: what it passes, drops, holds back, doubles
// and reorders, and that a real ENet connection survives it. Every wait is a bounded number of
// short sleeps on counters or arrivals; no assertion reads the clock except the lower bound a
// delay promises.
#include "support/LossyLink.h"

#include <arpa/inet.h>
#include <enet/enet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace nettest {
namespace {

using Bytes = std::vector<unsigned char>;
using Clock = std::chrono::steady_clock;

// Sleeps of a millisecond, so each wait is bounded to some seconds on a slow machine too.
template <typename Done>
bool WaitUntil(Done done, int iterations = 10'000) {
  for (int i = 0; i < iterations; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

struct Arrival {
  Bytes bytes;
  uint16_t fromPort = 0;
  Clock::time_point at;
  in_addr_t fromHost = 0;
};

// A plain UDP socket on a loopback port of its own: one of the peers.
class UdpPeer {
 public:
  explicit UdpPeer(uint16_t port = 0) {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "socket");
    int size = 4 << 20;
    setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    sockaddr_in address = Loopback(port);
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0)
      throw std::system_error(errno, std::generic_category(), "bind");
    socklen_t length = sizeof address;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~UdpPeer() { close(fd_); }
  UdpPeer(const UdpPeer&) = delete;
  UdpPeer& operator=(const UdpPeer&) = delete;

  uint16_t Port() const { return port_; }

  void SendTo(uint16_t port, const Bytes& bytes, in_addr_t host = htonl(INADDR_LOOPBACK)) const {
    sockaddr_in to = Loopback(port);
    to.sin_addr.s_addr = host;
    ASSERT_EQ(sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
              static_cast<ssize_t>(bytes.size()));
  }

  // Takes whatever has arrived into arrivals(), with the time it was seen.
  void Collect() {
    Bytes buffer(65536);
    for (;;) {
      sockaddr_in from{};
      socklen_t length = sizeof from;
      ssize_t size = recvfrom(fd_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
      if (size < 0) return;
      arrivals_.push_back({Bytes(buffer.begin(), buffer.begin() + size), ntohs(from.sin_port), Clock::now(), from.sin_addr.s_addr});
    }
  }

  // Waits until `count` datagrams have arrived in all; false when they did not.
  bool AwaitCount(std::size_t count) {
    return WaitUntil([&] {
      Collect();
      return arrivals_.size() >= count;
    });
  }

  const std::vector<Arrival>& arrivals() const { return arrivals_; }

 private:
  static sockaddr_in Loopback(uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
  }

  int fd_ = -1;
  uint16_t port_ = 0;
  std::vector<Arrival> arrivals_;
};

// A datagram that carries its number in its first four bytes and a filler that depends on it, so
// any change of a byte shows.
Bytes Numbered(uint32_t number, std::size_t size = 32) {
  Bytes bytes(std::max<std::size_t>(size, 4));
  for (int i = 0; i < 4; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<unsigned char>(number >> (24 - 8 * i));
  for (std::size_t i = 4; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(number * 31 + i * 7);
  return bytes;
}

uint32_t NumberOf(const Bytes& bytes) {
  return static_cast<uint32_t>(bytes.at(0)) << 24 | static_cast<uint32_t>(bytes.at(1)) << 16 |
         static_cast<uint32_t>(bytes.at(2)) << 8 | static_cast<uint32_t>(bytes.at(3));
}

std::vector<uint32_t> Numbers(const std::vector<Arrival>& arrivals, std::size_t from = 0) {
  std::vector<uint32_t> numbers;
  for (std::size_t i = from; i < arrivals.size(); ++i) numbers.push_back(NumberOf(arrivals[i].bytes));
  return numbers;
}

// Peer A talks to the link believing it is peer B; B answers the link's second socket.
struct Rig {
  explicit Rig(uint64_t seed = 1) : link(b.Port(), seed) { link.Start(); }

  // Waits until the link has taken in `arrived` datagrams of a direction and sent on all of
  // them, and the receiving peer holds every copy the link sent.
  ::testing::AssertionResult Settle(Direction direction, uint64_t arrived) {
    UdpPeer& receiver = direction == Direction::ToTarget ? b : a;
    bool settled = WaitUntil([&] {
      receiver.Collect();
      LinkCounters counters = link.Counters(direction);
      return counters.received >= arrived && counters.inFlight == 0 &&
             receiver.arrivals().size() >= counters.forwarded;
    });
    LinkCounters counters = link.Counters(direction);
    if (!settled)
      return ::testing::AssertionFailure() << "link took in " << counters.received << " of " << arrived << ", "
                                           << counters.inFlight << " in flight, receiver has "
                                           << receiver.arrivals().size() << " of " << counters.forwarded;
    if (counters.received != arrived || receiver.arrivals().size() != counters.forwarded)
      return ::testing::AssertionFailure() << "link took in " << counters.received << " of " << arrived
                                           << ", receiver has " << receiver.arrivals().size() << " of "
                                           << counters.forwarded;
    return ::testing::AssertionSuccess();
  }

  // A sends `count` numbered datagrams from `first` in bursts small enough for any socket
  // buffer, and B answers each one that reaches it with the same bytes.
  void ExchangeNumbered(uint32_t first, uint32_t count, std::size_t burst = 50) {
    for (uint32_t start = first; start < first + count; start += static_cast<uint32_t>(burst)) {
      uint32_t end = std::min(first + count, start + static_cast<uint32_t>(burst));
      std::size_t seenByB = b.arrivals().size();
      for (uint32_t n = start; n < end; ++n) a.SendTo(link.Port(), Numbered(n));
      sentByA += end - start;
      ASSERT_TRUE(Settle(Direction::ToTarget, sentByA));
      for (std::size_t i = seenByB; i < b.arrivals().size(); ++i)
        b.SendTo(b.arrivals()[i].fromPort, b.arrivals()[i].bytes);
      sentByB += b.arrivals().size() - seenByB;
      ASSERT_TRUE(Settle(Direction::ToClient, sentByB));
    }
  }

  UdpPeer a;
  UdpPeer b;
  LossyLink link;
  uint64_t sentByA = 0;
  uint64_t sentByB = 0;
};

TEST(LossyLink, CarriesDatagramsBothWaysUnchangedAndInOrder) {
  Rig rig;
  ASSERT_NE(rig.link.Port(), 0);
  ASSERT_NE(rig.link.Port(), rig.b.Port());
  // Sizes from a single byte to a large datagram, every burst well inside a socket buffer.
  const std::vector<std::size_t> sizes = {1, 4, 33, 512, 1400, 9000, 30000};
  std::vector<Bytes> sent;
  for (uint32_t n = 0; n < 140; ++n) sent.push_back(Numbered(n, sizes[n % sizes.size()]));
  for (std::size_t start = 0; start < sent.size(); start += sizes.size()) {
    for (std::size_t i = start; i < start + sizes.size(); ++i) rig.a.SendTo(rig.link.Port(), sent[i]);
    ASSERT_TRUE(rig.Settle(Direction::ToTarget, start + sizes.size()));
    for (std::size_t i = start; i < start + sizes.size(); ++i)
      rig.b.SendTo(rig.b.arrivals()[i].fromPort, rig.b.arrivals()[i].bytes);
    ASSERT_TRUE(rig.Settle(Direction::ToClient, start + sizes.size()));
  }

  ASSERT_EQ(rig.b.arrivals().size(), sent.size());
  ASSERT_EQ(rig.a.arrivals().size(), sent.size());
  const uint16_t linkSide = rig.b.arrivals()[0].fromPort;
  EXPECT_NE(linkSide, rig.a.Port()) << "B must see the link, not A";
  for (std::size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(rig.b.arrivals()[i].bytes, sent[i]) << "to B, datagram " << i;
    EXPECT_EQ(rig.b.arrivals()[i].fromPort, linkSide) << "to B, datagram " << i;
    EXPECT_EQ(rig.a.arrivals()[i].bytes, sent[i]) << "back to A, datagram " << i;
    EXPECT_EQ(rig.a.arrivals()[i].fromPort, rig.link.Port()) << "back to A, datagram " << i;
  }
  for (Direction direction : {Direction::ToTarget, Direction::ToClient}) {
    LinkCounters counters = rig.link.Counters(direction);
    EXPECT_EQ(counters.forwarded, sent.size());
    EXPECT_EQ(counters.dropped + counters.delayed + counters.reordered + counters.duplicated, 0u);
  }
}

TEST(LossyLink, AnswersGoOnlyToTheFirstSender) {
  Rig rig;
  UdpPeer stranger;
  rig.a.SendTo(rig.link.Port(), Numbered(1));
  ASSERT_TRUE(rig.Settle(Direction::ToTarget, 1));
  for (uint32_t n = 100; n < 105; ++n) stranger.SendTo(rig.link.Port(), Numbered(n));
  rig.a.SendTo(rig.link.Port(), Numbered(2));
  ASSERT_TRUE(rig.Settle(Direction::ToTarget, 2));
  EXPECT_EQ(Numbers(rig.b.arrivals()), (std::vector<uint32_t>{1, 2}));

  // A target that sends from elsewhere is a stranger too: only answers to the link's own socket
  // come back.
  UdpPeer otherTarget;
  otherTarget.SendTo(rig.b.arrivals()[0].fromPort, Numbered(200));
  rig.b.SendTo(rig.b.arrivals()[0].fromPort, Numbered(3));
  ASSERT_TRUE(rig.Settle(Direction::ToClient, 1));
  EXPECT_EQ(Numbers(rig.a.arrivals()), (std::vector<uint32_t>{3}));
  stranger.Collect();
  EXPECT_TRUE(stranger.arrivals().empty());
}

struct LossCase {
  const char* name;
  double toTarget;
  double toClient;
  // The share of each direction's datagrams the link must drop, as a band.
  double minToTarget, maxToTarget;
  double minToClient, maxToClient;
};
void PrintTo(const LossCase& c, std::ostream* os) { *os << c.name; }

class LossShares : public ::testing::TestWithParam<LossCase> {};

INSTANTIATE_TEST_SUITE_P(
    Shares, LossShares,
    ::testing::Values(LossCase{"NoLoss", 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
                      LossCase{"AllLostOnTheWayThere", 1.0, 0.0, 1.0, 1.0, 0.0, 0.0},
                      LossCase{"AllAnswersLost", 0.0, 1.0, 0.0, 0.0, 1.0, 1.0},
                      LossCase{"FifthLostOnTheWayBack", 0.0, 0.2, 0.0, 0.0, 0.15, 0.25},
                      LossCase{"FifthLostEachWay", 0.2, 0.2, 0.15, 0.25, 0.15, 0.25}),
    [](const ::testing::TestParamInfo<LossCase>& info) { return info.param.name; });

TEST_P(LossShares, EachDirectionDropsItsShareAndPassesTheRestInOrder) {
  const LossCase& c = GetParam();
  Rig rig(20);
  rig.link.Set(Direction::ToTarget, Impairment{.loss = c.toTarget});
  rig.link.Set(Direction::ToClient, Impairment{.loss = c.toClient});
  const uint32_t count = 3000;
  ASSERT_NO_FATAL_FAILURE(rig.ExchangeNumbered(0, count));

  LinkCounters there = rig.link.Counters(Direction::ToTarget);
  LinkCounters back = rig.link.Counters(Direction::ToClient);
  EXPECT_EQ(there.received, count);
  EXPECT_EQ(there.forwarded, there.received - there.dropped);
  EXPECT_EQ(back.received, there.forwarded) << "B answers every datagram that reaches it";
  EXPECT_EQ(back.forwarded, back.received - back.dropped);
  double shareThere = static_cast<double>(there.dropped) / static_cast<double>(there.received);
  EXPECT_GE(shareThere, c.minToTarget);
  EXPECT_LE(shareThere, c.maxToTarget);
  if (back.received > 0) {
    double shareBack = static_cast<double>(back.dropped) / static_cast<double>(back.received);
    EXPECT_GE(shareBack, c.minToClient);
    EXPECT_LE(shareBack, c.maxToClient);
  }
  // What is left arrives in order, each datagram once.
  for (const UdpPeer* peer : {&rig.b, &rig.a}) {
    std::vector<uint32_t> numbers = Numbers(peer->arrivals());
    for (std::size_t i = 1; i < numbers.size(); ++i) ASSERT_LT(numbers[i - 1], numbers[i]) << "at " << i;
  }
}

// The set of numbers that crossed the link to B, each counted once.
std::set<uint32_t> Survivors(LossyLink& link, UdpPeer& a, UdpPeer& b, uint32_t count) {
  std::size_t before = b.arrivals().size();
  for (uint32_t n = 0; n < count; ++n) {
    a.SendTo(link.Port(), Numbered(n));
    if (n % 50 == 49) WaitUntil([&] { return link.Counters(Direction::ToTarget).received == n + 1; });
  }
  EXPECT_TRUE(WaitUntil([&] {
    LinkCounters counters = link.Counters(Direction::ToTarget);
    return counters.received == count && counters.inFlight == 0;
  }));
  uint64_t forwarded = link.Counters(Direction::ToTarget).forwarded;
  EXPECT_TRUE(b.AwaitCount(before + forwarded));
  std::vector<uint32_t> numbers = Numbers(b.arrivals(), before);
  return {numbers.begin(), numbers.end()};
}

TEST(LossyLink, TheSameSeedDropsTheSameDatagramsInEveryRun) {
  UdpPeer a, b;
  LossyLink link(b.Port(), 7);
  link.Start();
  const uint16_t port = link.Port();
  link.Set(Direction::ToTarget, Impairment{.loss = 0.3});
  std::set<uint32_t> first = Survivors(link, a, b, 1000);

  // A restart is a fresh run on the same port: counters from zero, the same draws again.
  link.Stop();
  EXPECT_FALSE(link.Running());
  link.Start();
  EXPECT_EQ(link.Port(), port);
  EXPECT_EQ(link.Counters(Direction::ToTarget).received, 0u);
  EXPECT_DOUBLE_EQ(link.Get(Direction::ToTarget).loss, 0.3);
  std::set<uint32_t> again = Survivors(link, a, b, 1000);
  EXPECT_EQ(again, first);

  // Other impairments take their draws from the same stream without shifting the losses.
  link.Stop();
  link.Start();
  link.Set(Direction::ToTarget, Impairment{.loss = 0.3, .jitterMs = 3, .reorder = 0.2, .duplicate = 0.5});
  std::set<uint32_t> withMore = Survivors(link, a, b, 1000);
  EXPECT_EQ(withMore, first);
  EXPECT_GT(link.Counters(Direction::ToTarget).duplicated, 0u);

  LossyLink other(b.Port(), 8);
  other.Start();
  other.Set(Direction::ToTarget, Impairment{.loss = 0.3});
  UdpPeer c;
  std::set<uint32_t> otherSeed = Survivors(other, c, b, 1000);
  EXPECT_NE(otherSeed, first);
  EXPECT_GT(first.size(), 600u);
  EXPECT_LT(first.size(), 800u);
}

TEST(LossyLink, StartRefusesATakenPortOrASecondStart) {
  UdpPeer b;
  UdpPeer squatter;
  LossyLink taken(b.Port(), 1, squatter.Port());
  EXPECT_THROW(taken.Start(), std::system_error);
  EXPECT_FALSE(taken.Running());

  LossyLink link(b.Port());
  link.Start();
  EXPECT_TRUE(link.Running());
  EXPECT_THROW(link.Start(), std::logic_error);
  EXPECT_TRUE(link.Running());
}

TEST(LossyLink, StopDiscardsWhatIsInFlightAndARestartCarriesOn) {
  Rig rig;
  rig.link.Set(Direction::ToTarget, Impairment{.delayMs = 60'000});
  for (uint32_t n = 0; n < 10; ++n) rig.a.SendTo(rig.link.Port(), Numbered(n));
  ASSERT_TRUE(WaitUntil([&] { return rig.link.Counters(Direction::ToTarget).inFlight == 10; }));
  rig.link.Stop();
  EXPECT_FALSE(rig.link.Running());
  EXPECT_EQ(rig.link.Counters(Direction::ToTarget).inFlight, 0u);
  EXPECT_EQ(rig.link.Counters(Direction::ToTarget).forwarded, 0u);

  rig.link.Set(Direction::ToTarget, Impairment{});
  rig.link.Start();
  rig.sentByA = 0;
  ASSERT_NO_FATAL_FAILURE(rig.ExchangeNumbered(100, 5));
  EXPECT_EQ(Numbers(rig.b.arrivals()), (std::vector<uint32_t>{100, 101, 102, 103, 104}))
      << "nothing held before the stop may turn up after it";
}

TEST(LossyLink, SettingsChangedWhileRunningApplyToLaterDatagrams) {
  Rig rig;
  rig.link.Set(Direction::ToTarget, Impairment{.loss = 1.0});
  ASSERT_NO_FATAL_FAILURE(rig.ExchangeNumbered(0, 100));
  EXPECT_TRUE(rig.b.arrivals().empty());
  rig.link.Set(Direction::ToTarget, Impairment{});
  rig.link.Set(Direction::ToClient, Impairment{.loss = 1.0});
  ASSERT_NO_FATAL_FAILURE(rig.ExchangeNumbered(100, 100));
  EXPECT_EQ(rig.b.arrivals().size(), 100u);
  EXPECT_TRUE(rig.a.arrivals().empty());
  rig.link.SetBoth(Impairment{});
  ASSERT_NO_FATAL_FAILURE(rig.ExchangeNumbered(200, 100));
  EXPECT_EQ(Numbers(rig.a.arrivals()).front(), 200u);
  EXPECT_EQ(rig.a.arrivals().size(), 100u);
  EXPECT_EQ(rig.link.Counters(Direction::ToTarget).dropped, 100u);
  EXPECT_EQ(rig.link.Counters(Direction::ToClient).dropped, 100u);
}

struct DelayCase {
  const char* name;
  int toTargetMs;
  int jitterMs;
  int toClientMs;
};
void PrintTo(const DelayCase& c, std::ostream* os) { *os << c.name; }

class Delays : public ::testing::TestWithParam<DelayCase> {};

INSTANTIATE_TEST_SUITE_P(Delays, Delays,
                         ::testing::Values(DelayCase{"OnTheWayThere", 100, 0, 0},
                                           DelayCase{"OnTheWayBack", 0, 0, 80},
                                           DelayCase{"EachWay", 60, 0, 40},
                                           DelayCase{"WithJitter", 50, 40, 30}),
                         [](const ::testing::TestParamInfo<DelayCase>& info) { return info.param.name; });

TEST_P(Delays, EveryDatagramIsHeldAtLeastItsDelay) {
  const DelayCase& c = GetParam();
  Rig rig(3);
  rig.link.Set(Direction::ToTarget, Impairment{.delayMs = c.toTargetMs, .jitterMs = c.jitterMs});
  rig.link.Set(Direction::ToClient, Impairment{.delayMs = c.toClientMs});
  const uint32_t count = 40;
  std::vector<Clock::time_point> sentAt;
  for (uint32_t n = 0; n < count; ++n) {
    sentAt.push_back(Clock::now());
    rig.a.SendTo(rig.link.Port(), Numbered(n));
  }
  ASSERT_TRUE(rig.Settle(Direction::ToTarget, count));
  for (const Arrival& arrival : rig.b.arrivals()) rig.b.SendTo(arrival.fromPort, arrival.bytes);
  ASSERT_TRUE(rig.Settle(Direction::ToClient, count));

  auto heldFor = [&](const Arrival& arrival) { return arrival.at - sentAt.at(NumberOf(arrival.bytes)); };
  for (const Arrival& arrival : rig.b.arrivals())
    EXPECT_GE(heldFor(arrival), std::chrono::milliseconds(c.toTargetMs)) << "to B, " << NumberOf(arrival.bytes);
  for (const Arrival& arrival : rig.a.arrivals())
    EXPECT_GE(heldFor(arrival), std::chrono::milliseconds(c.toTargetMs + c.toClientMs))
        << "back to A, " << NumberOf(arrival.bytes);

  std::vector<uint32_t> all(count);
  for (uint32_t n = 0; n < count; ++n) all[n] = n;
  std::vector<uint32_t> atB = Numbers(rig.b.arrivals());
  if (c.jitterMs == 0) {
    EXPECT_EQ(atB, all) << "a fixed delay keeps the order";
  } else {
    std::sort(atB.begin(), atB.end());
    EXPECT_EQ(atB, all) << "jitter may swap datagrams but loses none";
  }
  EXPECT_EQ(rig.link.Counters(Direction::ToTarget).delayed, c.toTargetMs + c.jitterMs > 0 ? count : 0u);
  EXPECT_EQ(rig.link.Counters(Direction::ToClient).delayed, c.toClientMs > 0 ? count : 0u);
}

struct ReorderCase {
  const char* name;
  double chance;
  int depth;
  int delayMs;
};
void PrintTo(const ReorderCase& c, std::ostream* os) { *os << c.name; }

class Reordering : public ::testing::TestWithParam<ReorderCase> {};

INSTANTIATE_TEST_SUITE_P(Reordering, Reordering,
                         ::testing::Values(ReorderCase{"BehindTheNextOne", 0.3, 1, 0},
                                           ReorderCase{"BehindTheNextThree", 0.2, 3, 0},
                                           ReorderCase{"UnderDelay", 0.3, 2, 20}),
                         [](const ::testing::TestParamInfo<ReorderCase>& info) { return info.param.name; });

TEST_P(Reordering, HeldDatagramsArriveAfterLaterOnesAndNoneIsLost) {
  const ReorderCase& c = GetParam();
  Rig rig(11);
  rig.link.Set(Direction::ToTarget,
               Impairment{.delayMs = c.delayMs, .reorder = c.chance, .reorderDepth = c.depth, .reorderHoldMs = 30});
  const uint32_t count = 600;
  ASSERT_NO_FATAL_FAILURE(rig.ExchangeNumbered(0, count, 30));

  std::vector<uint32_t> atB = Numbers(rig.b.arrivals());
  // A datagram is late when higher numbers came before it; only held ones can be, and no more
  // than `depth` of the others pass one, fewer only when it gave up waiting.
  uint64_t late = 0;
  int mostOvertakers = 0;
  for (std::size_t i = 0; i < atB.size(); ++i) {
    int overtakers = static_cast<int>(std::count_if(atB.begin(), atB.begin() + static_cast<std::ptrdiff_t>(i),
                                                    [&](uint32_t earlier) { return earlier > atB[i]; }));
    if (overtakers > 0) ++late;
    mostOvertakers = std::max(mostOvertakers, overtakers);
  }
  LinkCounters counters = rig.link.Counters(Direction::ToTarget);
  EXPECT_EQ(late, counters.reordered);
  EXPECT_EQ(mostOvertakers, c.depth);
  EXPECT_GT(counters.reordered, static_cast<uint64_t>(count * c.chance / 2));
  EXPECT_EQ(counters.forwarded, count);
  std::sort(atB.begin(), atB.end());
  for (uint32_t n = 0; n < count; ++n) ASSERT_EQ(atB.at(n), n);
  // The answers' direction was left alone.
  EXPECT_EQ(rig.link.Counters(Direction::ToClient).reordered, 0u);
}

TEST(LossyLink, DuplicationSendsSomeDatagramsTwiceSideBySide) {
  Rig rig(5);
  rig.link.Set(Direction::ToTarget, Impairment{.duplicate = 0.25});
  const uint32_t count = 1000;
  ASSERT_NO_FATAL_FAILURE(rig.ExchangeNumbered(0, count));

  LinkCounters counters = rig.link.Counters(Direction::ToTarget);
  EXPECT_EQ(counters.forwarded, count + counters.duplicated);
  EXPECT_GT(counters.duplicated, count / 5);
  EXPECT_LT(counters.duplicated, count * 3 / 10);
  std::map<uint32_t, int> copies;
  std::vector<uint32_t> atB = Numbers(rig.b.arrivals());
  for (std::size_t i = 0; i < atB.size(); ++i) {
    ++copies[atB[i]];
    if (i > 0) {
      ASSERT_LE(atB[i - 1], atB[i]) << "a copy travels beside its original";
    }
  }
  ASSERT_EQ(copies.size(), count);
  uint64_t doubled = 0;
  for (const auto& [number, times] : copies) {
    ASSERT_LE(times, 2) << number;
    if (times == 2) ++doubled;
  }
  EXPECT_EQ(doubled, counters.duplicated);
  // B answered every copy, and the answers came back one for one.
  EXPECT_EQ(rig.a.arrivals().size(), atB.size());
}

// Two real ENet hosts, the client connecting to the link as if it were the server, across 20%
// loss and 100 ms each way. Reliable packets on channel 0 must all arrive, in order, both ways.
TEST(LossyLinkEnet, ReliablePacketsCrossALossySlowLinkInOrderBothWays) {
  ASSERT_EQ(enet_initialize(), 0);
  ENetAddress serverAddress{};
  serverAddress.host = htonl(INADDR_LOOPBACK);
  serverAddress.port = 0;
  ENetHost* server = enet_host_create(&serverAddress, 1, 1, 0, 0);
  ASSERT_NE(server, nullptr);
  ASSERT_NE(server->address.port, 0) << "the server reads back the port it was given";
  ENetHost* client = enet_host_create(nullptr, 1, 1, 0, 0);
  ASSERT_NE(client, nullptr);

  LossyLink link(server->address.port, 2026);
  link.SetBoth(Impairment{.loss = 0.2, .delayMs = 100});
  link.Start();

  // ENet gives a peer up after a few unanswered resends; at 20% loss each way that happens now
  // and then within a few hundred packets, which would say nothing about the link. The peers
  // here wait as long as the test does.
  auto patient = [](ENetPeer* peer) { enet_peer_timeout(peer, 1 << 12, 60'000, 60'000); };
  ENetAddress linkAddress{};
  linkAddress.host = htonl(INADDR_LOOPBACK);
  linkAddress.port = link.Port();
  ENetPeer* toServer = enet_host_connect(client, &linkAddress, 1, 0);
  ASSERT_NE(toServer, nullptr);
  patient(toServer);

  const uint32_t count = 300;
  ENetPeer* toClient = nullptr;
  bool clientConnected = false;
  bool disconnected = false;
  std::vector<uint32_t> atServer;
  std::vector<uint32_t> atClient;
  uint32_t sentByClient = 0;
  uint32_t sentByServer = 0;

  auto send = [](ENetPeer* peer, uint32_t number) {
    Bytes bytes = Numbered(number, 16);
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
    return enet_peer_send(peer, 0, packet) == 0;
  };
  auto service = [&](ENetHost* host, std::vector<uint32_t>& received) {
    ENetEvent event;
    while (enet_host_service(host, &event, 0) > 0) {
      switch (event.type) {
        case ENET_EVENT_TYPE_CONNECT:
          if (host == server) {
            toClient = event.peer;
            patient(toClient);
          } else {
            clientConnected = true;
          }
          break;
        case ENET_EVENT_TYPE_RECEIVE:
          EXPECT_EQ(event.channelID, 0);
          received.push_back(NumberOf(Bytes(event.packet->data, event.packet->data + event.packet->dataLength)));
          enet_packet_destroy(event.packet);
          break;
        case ENET_EVENT_TYPE_DISCONNECT:
          disconnected = true;
          break;
        case ENET_EVENT_TYPE_NONE:
          break;
      }
    }
  };

  // Ten packets a side each round, like a stream of game messages rather than one burst.
  bool done = WaitUntil(
      [&] {
        service(server, atServer);
        service(client, atClient);
        for (int i = 0; i < 10 && clientConnected && sentByClient < count; ++i)
          EXPECT_TRUE(send(toServer, sentByClient++));
        for (int i = 0; i < 10 && toClient != nullptr && sentByServer < count; ++i)
          EXPECT_TRUE(send(toClient, sentByServer++));
        return disconnected || (atServer.size() >= count && atClient.size() >= count);
      },
      60'000);

  EXPECT_TRUE(done) << "server has " << atServer.size() << ", client has " << atClient.size() << " of " << count;
  EXPECT_FALSE(disconnected);
  std::vector<uint32_t> all(count);
  for (uint32_t n = 0; n < count; ++n) all[n] = n;
  EXPECT_EQ(atServer, all);
  EXPECT_EQ(atClient, all);
  // The link really was lossy and slow both ways, for every datagram it passed.
  for (Direction direction : {Direction::ToTarget, Direction::ToClient}) {
    LinkCounters counters = link.Counters(direction);
    EXPECT_GT(counters.dropped, 0u);
    EXPECT_EQ(counters.delayed, counters.received - counters.dropped);
  }

  link.Stop();
  enet_host_destroy(client);
  enet_host_destroy(server);
  enet_deinitialize();
}

// A mirror before a relay: each sender reaches every port of the range through a socket of its
// own, the relay's answers come back from the mirror's port that matches the relay's, and only
// the relay's range is heard on the way back.
TEST(LossyLink, AMirrorStandsForEveryPortOfARangeAndGivesEachSenderASocketOfItsOwn) {
  const in_addr_t mirrorHost = inet_addr("127.0.0.2");
  uint16_t first = LossyLink::FreeMirrorRange("127.0.0.2", 2);
  ASSERT_NE(first, 0);
  UdpPeer relay0(first);
  UdpPeer relay1(static_cast<uint16_t>(first + 1));
  LossyLink link(LossyLink::Mirror{"127.0.0.2", first, 2}, 3);
  link.Start();
  EXPECT_EQ(link.Port(), first);
  UdpPeer a;
  UdpPeer b;
  UdpPeer stranger;

  a.SendTo(first, Numbered(1), mirrorHost);
  ASSERT_TRUE(relay0.AwaitCount(1));
  b.SendTo(first, Numbered(2), mirrorHost);
  ASSERT_TRUE(relay0.AwaitCount(2));
  const Arrival& fromA = relay0.arrivals()[0];
  const Arrival& fromB = relay0.arrivals()[1];
  EXPECT_EQ(NumberOf(fromA.bytes), 1u);
  EXPECT_EQ(NumberOf(fromB.bytes), 2u);
  EXPECT_NE(fromA.fromPort, fromB.fromPort) << "each sender is a peer of its own to the relay";
  EXPECT_NE(fromA.fromPort, a.Port());

  // The relay answers A from its other port, and B from the first: each comes from the mirror's twin.
  relay1.SendTo(fromA.fromPort, Numbered(3));
  relay0.SendTo(fromB.fromPort, Numbered(4));
  ASSERT_TRUE(a.AwaitCount(1));
  ASSERT_TRUE(b.AwaitCount(1));
  EXPECT_EQ(NumberOf(a.arrivals()[0].bytes), 3u);
  EXPECT_EQ(a.arrivals()[0].fromPort, first + 1);
  EXPECT_EQ(a.arrivals()[0].fromHost, mirrorHost);
  EXPECT_EQ(NumberOf(b.arrivals()[0].bytes), 4u);
  EXPECT_EQ(b.arrivals()[0].fromPort, first);

  // A port outside the range is no part of the relay: what it sends is not passed on.
  stranger.SendTo(fromA.fromPort, Numbered(5));
  relay1.SendTo(fromA.fromPort, Numbered(6));
  ASSERT_TRUE(a.AwaitCount(2));
  EXPECT_EQ(NumberOf(a.arrivals()[1].bytes), 6u);
  EXPECT_EQ(link.Counters(Direction::ToClient).received, 3u);

  // Losses and counters are the link's, over all senders.
  link.SetBoth(Impairment{1.0});
  a.SendTo(first + 1, Numbered(7), mirrorHost);
  b.SendTo(first, Numbered(8), mirrorHost);
  ASSERT_TRUE(WaitUntil([&] { return link.Counters(Direction::ToTarget).received == 4; }));
  EXPECT_EQ(link.Counters(Direction::ToTarget).dropped, 2u);
  relay0.Collect();
  relay1.Collect();
  EXPECT_EQ(relay0.arrivals().size(), 2u);
  EXPECT_TRUE(relay1.arrivals().empty());
}

}  // namespace
}  // namespace nettest
