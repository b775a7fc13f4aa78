/*
 * Relays UDP datagrams between a host and its joiners, giving each allocation a port of its own.
 * One thread waits in epoll and drains whichever socket is ready; a BIND ties the sender's address
 * to an allocation, and other datagrams are forwarded only between addresses bound that way.
 * Records and keys come from the store, while links_ and sockets_ hold the live state, and one
 * mutex covers both for the thread and for outside callers. OpenAllocation works only between
 * Start and Stop. An allocation that stays idle too long is freed, from the store as well.
 */
#include "services/server/relay/RelayServer.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sodium.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/log/Log.h"
#include "services/server/relay/RelaySignature.h"

namespace services::server {

namespace relay = api::relay;
using TimePoint = RelayClock::TimePoint;

namespace {

// Marks the wake eventfd among the epoll events. A socket's token must never equal it, or its
// datagrams would be taken for a wake-up and left unread.
constexpr std::uint64_t kWakeToken = 0;
constexpr int kBatch = 32;
constexpr int kBatchesPerWake = 8;  // so one busy port cannot starve the others
// Ends the wait even in silence, so that Sweep still gets its turn and idle allocations are freed.
constexpr int kPollMilliseconds = 100;

// An IPv4 address and port in one word, for lookups: the address in network order above the port.
std::uint64_t AddressKey(const sockaddr_in& address) {
  return (static_cast<std::uint64_t>(address.sin_addr.s_addr) << 16) | ntohs(address.sin_port);
}

sockaddr_in ToSockaddr(std::uint64_t key) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = static_cast<std::uint32_t>(key >> 16);
  address.sin_port = htons(static_cast<std::uint16_t>(key & 0xFFFF));
  return address;
}

// One second's worth of packets and bytes to spend, refilled as time passes.
class LinkBudget {
 public:
  LinkBudget() = default;
  LinkBudget(const RelayLimits& limits, TimePoint now)
      : packetRate_(limits.packetsPerSecond),
        byteRate_(limits.bytesPerSecond),
        packets_(packetRate_),
        bytes_(byteRate_),
        last_(now) {}

  // Refills by the time passed, never above one second's worth. At 100 packets a second an empty
  // budget has one packet again after 10 ms, and a long silence saves up no more than 100. If the
  // clock steps back nothing is added, and `last_` stays until the clock has passed it.
  bool Spend(std::size_t size, TimePoint now) {
    double elapsed = std::chrono::duration<double>(now - last_).count();
    if (elapsed > 0) {
      packets_ = std::min(packetRate_, packets_ + elapsed * packetRate_);
      bytes_ = std::min(byteRate_, bytes_ + elapsed * byteRate_);
      last_ = now;
    }
    // Both are tested before either is taken, so a refused datagram costs nothing. One larger than
    // a whole second's bytes never passes.
    if (packets_ < 1 || bytes_ < static_cast<double>(size)) return false;
    packets_ -= 1;
    bytes_ -= static_cast<double>(size);
    return true;
  }

 private:
  double packetRate_ = 0;
  double byteRate_ = 0;
  double packets_ = 0;
  double bytes_ = 0;
  TimePoint last_{};
};

std::int64_t UnixSeconds(TimePoint time) {
  return std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
}

}  // namespace

struct RelayServer::Socket {
  int fd = -1;
  std::uint16_t port = 0;
  std::string allocationId;  // empty for the listen socket
};

// The live side of one allocation. A joiner uses `hostId` and a host uses `joinersByAddress`; the
// two must agree, since Forward finds a joiner by the address at its host and a host by the id at
// its joiner.
struct RelayServer::Link {
  std::string id;
  std::uint64_t socketToken = 0;
  int fd = -1;
  std::string hostId;                  // a joiner's host, learnt at its first BIND
  std::optional<std::uint64_t> bound;  // the binder's address
  TimePoint lastTraffic{};
  LinkBudget budget;
  std::vector<std::pair<relay::Nonce, TimePoint>> nonces;     // with the time each may go
  std::unordered_map<std::uint64_t, std::string> joinersByAddress;  // a host's bound joiners
};

RelayServer::RelayServer(AllocationStore& store, std::shared_ptr<const RelayClock> clock)
    : store_(store), clock_(std::move(clock)) {}

RelayServer::~RelayServer() { Stop(); }

bool RelayServer::Start(const RelayServerOptions& options) {
  if (running_.load()) return false;
  if (sodium_init() < 0) {
    engine::Log::Error("Relay cannot start: libsodium does not initialise");
    return false;
  }
  options_ = options;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(options.listenHost.c_str(), nullptr, &hints, &found) != 0 || !found) {
    engine::Log::Error("Relay cannot start: {} is no IPv4 host", options.listenHost);
    return false;
  }
  listenAddress_ = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
  freeaddrinfo(found);

  epoll_ = epoll_create1(EPOLL_CLOEXEC);
  wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  // No socket is opened when epoll or the eventfd failed, so all three failures share the one
  // clean-up below.
  std::optional<int> listen = epoll_ >= 0 && wake_ >= 0 ? OpenSocket(options.listenPort) : std::nullopt;
  if (!listen) {
    engine::Log::Error("Relay cannot listen on {}:{}: {}", options.listenHost, options.listenPort, std::strerror(errno));
    if (epoll_ >= 0) close(epoll_);
    if (wake_ >= 0) close(wake_);
    epoll_ = wake_ = -1;
    return false;
  }
  epoll_event wakeEvent{};
  wakeEvent.events = EPOLLIN;
  wakeEvent.data.u64 = kWakeToken;
  epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &wakeEvent);

  // Asks the system for the port, because a listen port of 0 lets it choose one.
  sockaddr_in bound{};
  socklen_t length = sizeof(bound);
  getsockname(*listen, reinterpret_cast<sockaddr*>(&bound), &length);
  listenPort_ = ntohs(bound.sin_port);
  publicHost_ = options.publicHost.empty() ? options.listenHost : options.publicHost;
  {
    // The thread does not run yet, but OpenAllocations and Counters may be called from outside at
    // any time.
    std::lock_guard lock(mutex_);
    listenToken_ = nextToken_++;
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = listenToken_;
    epoll_ctl(epoll_, EPOLL_CTL_ADD, *listen, &event);
    sockets_.emplace(listenToken_, std::make_unique<Socket>(Socket{*listen, listenPort_, {}}));
    counters_ = {};
    lastSweep_ = clock_->Now();
  }
  // Cleared before the thread starts: left over from an earlier Stop, it would end Run at once.
  stopping_ = false;
  running_ = true;
  thread_ = std::thread([this] { Run(); });
  engine::Log::Info("Relay listening on {}:{}", options.listenHost, listenPort_);
  return true;
}

void RelayServer::Stop() {
  if (!running_.load()) return;
  // Set before the wake-up is written, so that Run sees it when epoll_wait returns and need not
  // sit out the poll time.
  stopping_ = true;
  std::uint64_t one = 1;
  [[maybe_unused]] ssize_t written = write(wake_, &one, sizeof(one));
  // Joined before the mutex is taken: Run needs the mutex to finish its round, and holding it here
  // would leave both waiting forever.
  if (thread_.joinable()) thread_.join();
  std::lock_guard lock(mutex_);
  // The ports are about to go, so the store must not keep offering these allocations.
  for (auto& [id, link] : links_) store_.Remove(id);
  links_.clear();
  // The allocations' sockets are in this map too, so their links need no close of their own.
  for (auto& [token, socket] : sockets_) close(socket->fd);
  sockets_.clear();
  close(epoll_);
  close(wake_);
  epoll_ = wake_ = -1;
  running_ = false;
}

std::optional<int> RelayServer::OpenSocket(std::uint16_t port) {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = listenAddress_;
  address.sin_port = htons(port);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    // close may overwrite errno, and Start logs the reason bind failed.
    int error = errno;
    close(fd);
    errno = error;
    return std::nullopt;
  }
  return fd;
}

std::optional<std::uint16_t> RelayServer::OpenAllocation(const std::string& allocationId) {
  std::lock_guard lock(mutex_);
  // running_ stays true until Stop has finished, so stopping_ is needed to refuse an allocation
  // while the thread is being joined.
  if (!running_.load() || stopping_.load() || links_.count(allocationId) > 0) return std::nullopt;
  if (links_.size() >= options_.limits.maxAllocations) return std::nullopt;
  std::optional<int> fd;
  if (options_.allocationPortCount == 0) {
    fd = OpenSocket(0);
  } else {
    // Goes round the range from where the last search ended and tries each port at most once. With
    // first port 4000, a count of 3 and offset 2 it tries 4002, 4000 and 4001, then gives up.
    // Going round also lets a port just freed rest before it is used again.
    for (std::uint16_t tried = 0; !fd && tried < options_.allocationPortCount; ++tried) {
      std::uint16_t offset = nextPortOffset_;
      nextPortOffset_ = static_cast<std::uint16_t>((nextPortOffset_ + 1) % options_.allocationPortCount);
      fd = OpenSocket(static_cast<std::uint16_t>(options_.firstAllocationPort + offset));
    }
  }
  if (!fd) return std::nullopt;
  sockaddr_in bound{};
  socklen_t length = sizeof(bound);
  getsockname(*fd, reinterpret_cast<sockaddr*>(&bound), &length);
  std::uint16_t port = ntohs(bound.sin_port);

  // Events carry this token rather than the descriptor, because the system reuses descriptor
  // numbers. An event left over from a closed socket then finds no token and is dropped, instead
  // of reaching a newer socket with the same number.
  std::uint64_t token = nextToken_++;
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.u64 = token;
  // A datagram may arrive as soon as this succeeds, but Drain needs the mutex held here and so
  // finds the socket and its link in place.
  if (epoll_ctl(epoll_, EPOLL_CTL_ADD, *fd, &event) != 0) {
    close(*fd);
    return std::nullopt;
  }
  sockets_.emplace(token, std::make_unique<Socket>(Socket{*fd, port, allocationId}));
  auto link = std::make_unique<Link>();
  link->id = allocationId;
  link->socketToken = token;
  link->fd = *fd;
  // A new allocation counts as just used, which gives its client the full idle time to send the
  // first BIND.
  TimePoint now = clock_->Now();
  link->lastTraffic = now;
  link->budget = LinkBudget(options_.limits, now);
  links_.emplace(allocationId, std::move(link));
  return port;
}

// Closes the port only and leaves the store alone. Joiners of a closed host keep their own ports,
// but are no longer bound.
void RelayServer::CloseAllocation(const std::string& allocationId) {
  std::lock_guard lock(mutex_);
  CloseLinkLocked(allocationId);
}

std::size_t RelayServer::OpenAllocations() const {
  std::lock_guard lock(mutex_);
  return links_.size();
}

RelayCounters RelayServer::Counters() const {
  std::lock_guard lock(mutex_);
  return counters_;
}

void RelayServer::Run() {
  epoll_event events[64];
  while (!stopping_.load()) {
    int ready = epoll_wait(epoll_, events, 64, kPollMilliseconds);
    for (int i = 0; i < ready; ++i) {
      if (events[i].data.u64 == kWakeToken) {
        // Reading resets the eventfd's counter; otherwise epoll would report it again at once.
        std::uint64_t ignored;
        [[maybe_unused]] ssize_t got = read(wake_, &ignored, sizeof(ignored));
        continue;
      }
      // Drain takes the mutex itself and lets it go between sockets, so outside callers can get in
      // during a busy round.
      Drain(events[i].data.u64);
    }
    std::lock_guard lock(mutex_);
    Sweep(clock_->Now());
  }
}

void RelayServer::Drain(std::uint64_t token) {
  // One byte over the cap, so an oversized datagram shows as one rather than as a cut one.
  const std::size_t slot = options_.limits.maxDatagram + 1;
  thread_local std::vector<std::uint8_t> buffers;
  buffers.resize(slot * kBatch);
  mmsghdr messages[kBatch];
  iovec vectors[kBatch];
  sockaddr_in sources[kBatch];

  std::lock_guard lock(mutex_);
  // At most 8 times 32, so 256 datagrams a call. The rest is not lost: epoll is level-triggered
  // here and reports the socket again at the next wait.
  for (int batch = 0; batch < kBatchesPerWake; ++batch) {
    // The socket may have been closed by the previous datagram's sweep or by a free.
    auto found = sockets_.find(token);
    if (found == sockets_.end()) return;
    Socket& at = *found->second;
    for (int i = 0; i < kBatch; ++i) {
      vectors[i] = {buffers.data() + slot * static_cast<std::size_t>(i), slot};
      messages[i] = {};
      messages[i].msg_hdr.msg_iov = &vectors[i];
      messages[i].msg_hdr.msg_iovlen = 1;
      messages[i].msg_hdr.msg_name = &sources[i];
      messages[i].msg_hdr.msg_namelen = sizeof(sources[i]);
    }
    int received = recvmmsg(at.fd, messages, kBatch, MSG_DONTWAIT, nullptr);
    if (received <= 0) return;
    for (int i = 0; i < received; ++i) {
      if (sockets_.find(token) == sockets_.end()) return;
      std::size_t length = messages[i].msg_len;
      // With a cap of 1400 a slot has 1401 bytes. A datagram of 2000 fills the slot and counts as
      // 1401, which is over the cap, so Handle drops it.
      if (messages[i].msg_hdr.msg_flags & MSG_TRUNC) length = slot;
      std::span<const std::uint8_t> datagram(buffers.data() + slot * static_cast<std::size_t>(i),
                                             std::min(length, slot));
      Handle(at, AddressKey(sources[i]), datagram, length);
    }
    // A batch that is not full means the queue was empty, which saves one more call.
    if (received < kBatch) return;
  }
}

void RelayServer::Handle(Socket& at, std::uint64_t from, std::span<const std::uint8_t> datagram, std::size_t length) {
  if (length > options_.limits.maxDatagram) {
    ++counters_.dropped[static_cast<std::size_t>(RelayDrop::Oversized)];
    return;
  }
  // Whatever starts like a relay message is never forwarded, even when it does not decode; peers
  // therefore cannot pass each other such datagrams through the relay.
  if (relay::StartsAsRelayMessage(datagram)) {
    std::optional<relay::Message> message = relay::Decode(datagram);
    if (message && std::holds_alternative<relay::ReceivedBind>(*message)) {
      HandleBind(at, from, std::get<relay::ReceivedBind>(*message));
    } else {
      ++counters_.dropped[static_cast<std::size_t>(RelayDrop::Malformed)];
    }
    return;
  }
  Forward(at, from, datagram);
}

// Runs every check before it changes the binding or keeps the nonce, so a refused BIND leaves the
// current binding in force. The mutex must be held, as for the other methods below that touch
// links.
void RelayServer::HandleBind(Socket& at, std::uint64_t from, const relay::ReceivedBind& received) {
  const relay::Bind& bind = received.bind;
  std::optional<AllocationRecord> record = store_.Find(bind.allocationId);
  auto linkIt = links_.find(bind.allocationId);
  if (!record || linkIt == links_.end()) return Refuse(at, from, relay::Refusal::UnknownAllocation, bind.nonce);
  // The key comes from the store's record, not from the message, and the signature is checked
  // before the other fields are compared.
  if (!BindSignatureHolds(received, record->key)) return Refuse(at, from, relay::Refusal::BadSignature, bind.nonce);
  if (bind.connectionData != record->connectionData)
    return Refuse(at, from, relay::Refusal::WrongConnectionData, bind.nonce);
  // Has to come before the joiner's branch, which dereferences `hostConnectionData` without
  // testing it.
  if (record->isHost() != (bind.role() == relay::Role::Host))
    return Refuse(at, from, relay::Refusal::WrongHost, bind.nonce);

  Link& link = *linkIt->second;
  Link* host = nullptr;
  if (record->isHost()) {
    if (at.allocationId != record->id) return Refuse(at, from, relay::Refusal::WrongPort, bind.nonce);
  } else {
    std::optional<AllocationRecord> hostRecord = store_.Find(record->hostAllocationId);
    auto hostIt = links_.find(record->hostAllocationId);
    if (!hostRecord || hostIt == links_.end() || *bind.hostConnectionData != hostRecord->connectionData)
      return Refuse(at, from, relay::Refusal::WrongHost, bind.nonce);
    // A joiner binds at its host's port, not at its own: that is where Forward looks up its
    // address. Its own port is the one the host writes to.
    if (at.allocationId != hostRecord->id) return Refuse(at, from, relay::Refusal::WrongPort, bind.nonce);
    host = hostIt->second.get();
    // A host's own socket joining itself would leave its datagrams with two meanings.
    if (host->bound == from) return Refuse(at, from, relay::Refusal::WrongHost, bind.nonce);
  }

  TimePoint now = clock_->Now();
  const std::int64_t window = options_.limits.bindWindow.count();
  const std::int64_t nowSeconds = UnixSeconds(now);
  // Both ends are included: with a window of 30 and the clock at 1000, times from 970 to 1030
  // pass.
  if (bind.unixSeconds < nowSeconds - window || bind.unixSeconds > nowSeconds + window)
    return Refuse(at, from, relay::Refusal::StaleTime, bind.nonce);

  // A nonce is kept until its BIND's time leaves the window; after that the time check refuses it.
  std::erase_if(link.nonces, [&](const auto& kept) { return kept.second < now; });
  auto seen = std::find_if(link.nonces.begin(), link.nonces.end(), [&](const auto& kept) { return kept.first == bind.nonce; });
  if (seen != link.nonces.end()) {
    // A resend from the address it bound (its BOUND was lost) changes nothing and is answered again.
    if (link.bound != from) return Refuse(at, from, relay::Refusal::ReplayedNonce, bind.nonce);
  } else {
    // Counts only nonces still kept, so a full list takes new BINDs again as old ones expire. A
    // resend of a kept nonce does not come this way.
    if (link.nonces.size() >= options_.limits.noncesPerAllocation)
      return Refuse(at, from, relay::Refusal::TooManyBinds, bind.nonce);
    link.nonces.emplace_back(bind.nonce, TimePoint(std::chrono::seconds(bind.unixSeconds + window)));
  }

  // An unbound link differs from every address, so a first BIND counts as a move too.
  const bool moved = link.bound != from;
  if (moved) {
    // Drops the old address first. A joiner that moves from address A to B leaves no entry for A
    // at its host, so datagrams from A are no longer taken for its own.
    Unbind(link);
    if (host) {
      // Whoever was bound at this address before gives way to the newer BIND.
      if (auto displaced = host->joinersByAddress.find(from); displaced != host->joinersByAddress.end()) {
        if (auto other = links_.find(displaced->second); other != links_.end()) Unbind(*other->second);
      }
      host->joinersByAddress[from] = link.id;
      link.hostId = host->id;
    } else if (auto displaced = link.joinersByAddress.find(from); displaced != link.joinersByAddress.end()) {
      if (auto other = links_.find(displaced->second); other != links_.end()) Unbind(*other->second);
    }
    link.bound = from;
    engine::Log::Info("Relay allocation {} bound as {}", link.id, host ? "joiner" : "host");
  }
  link.lastTraffic = now;
  ++counters_.binds;
  Answer(at, from, relay::EncodeBound({bind.nonce}));
}

void RelayServer::Forward(Socket& at, std::uint64_t from, std::span<const std::uint8_t> datagram) {
  auto drop = [&](RelayDrop reason) { ++counters_.dropped[static_cast<std::size_t>(reason)]; };
  // The listen socket has an empty allocation id and so no link here: it can answer messages but
  // forwards nothing.
  auto here = links_.find(at.allocationId);
  if (here == links_.end()) return drop(RelayDrop::Unbound);
  Link& link = *here->second;
  TimePoint now = clock_->Now();

  // A joiner writing to its host's port: on to the host, from the joiner's own port.
  if (auto joiner = link.joinersByAddress.find(from); joiner != link.joinersByAddress.end()) {
    auto joinerLink = links_.find(joiner->second);
    if (joinerLink == links_.end()) return drop(RelayDrop::Unbound);
    Link& j = *joinerLink->second;
    // The sender's link counts as alive even if the datagram is dropped below; the receiver's does
    // so only once the datagram has passed the budget.
    j.lastTraffic = now;
    if (!link.bound) return drop(RelayDrop::HostNotBound);
    if (!j.budget.Spend(datagram.size(), now)) return drop(RelayDrop::RateLimited);
    link.lastTraffic = now;
    // Sent from the joiner's port, so the host sees each joiner as a separate address. If host
    // port 5000 gets a datagram from a joiner whose own port is 5001, the host sees it come from
    // 5001 and replies there; the reply leaves from 5000, where the joiner had written.
    return Send(j.fd, *link.bound, datagram, true);
  }
  if (link.bound == from) {
    // The binder writing to its own port: nowhere to go, but it keeps the allocation alive.
    link.lastTraffic = now;
    return drop(RelayDrop::NoRoute);
  }
  // The host writing to a joiner's port: back to the joiner, from the host's port.
  if (!link.hostId.empty()) {
    auto hostLink = links_.find(link.hostId);
    if (hostLink != links_.end() && hostLink->second->bound == from) {
      Link& h = *hostLink->second;
      h.lastTraffic = now;
      if (!link.bound) return drop(RelayDrop::NoRoute);
      // Both directions spend the joiner's budget, so a busy joiner cannot use up what the host's
      // other joiners have.
      if (!link.budget.Spend(datagram.size(), now)) return drop(RelayDrop::RateLimited);
      link.lastTraffic = now;
      return Send(h.fd, *link.bound, datagram, true);
    }
  }
  drop(RelayDrop::Unbound);
}

void RelayServer::Send(int fd, std::uint64_t to, std::span<const std::uint8_t> datagram, bool forwarded) {
  sockaddr_in address = ToSockaddr(to);
  // Never waits, as the mutex is held: with a full send buffer the datagram is counted as
  // SendFailed and is gone, as UDP allows.
  ssize_t sent = sendto(fd, datagram.data(), datagram.size(), MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&address),
                        sizeof(address));
  if (sent != static_cast<ssize_t>(datagram.size())) {
    ++counters_.dropped[static_cast<std::size_t>(RelayDrop::SendFailed)];
  } else if (forwarded) {
    ++counters_.forwardedPackets;
    counters_.forwardedBytes += datagram.size();
  }
}

void RelayServer::Answer(Socket& at, std::uint64_t to, std::span<const std::uint8_t> message) {
  Send(at.fd, to, message, false);
}

void RelayServer::Refuse(Socket& at, std::uint64_t to, relay::Refusal reason, const relay::Nonce& nonce) {
  // The nonce goes back with the reason, so the client can tell which of its BINDs was refused.
  Answer(at, to, relay::EncodeRefused({reason, nonce}));
  ++counters_.refused[static_cast<std::size_t>(reason)];
}

void RelayServer::Sweep(TimePoint now) {
  // Run calls this after each wait, which under load is far more often than the links need looking
  // through.
  if (now - lastSweep_ < std::chrono::seconds(1)) return;
  lastSweep_ = now;
  // Collected first, because Free erases from links_ and would upset the walk over it.
  std::vector<std::string> idle;
  for (const auto& [id, link] : links_) {
    if (now - link->lastTraffic >= options_.limits.idleTimeout) idle.push_back(id);
  }
  for (const std::string& id : idle) Free(id, "without traffic");
  ++counters_.sweeps;
}

void RelayServer::Free(const std::string& allocationId, std::string_view why) {
  std::vector<std::string> removed = store_.Remove(allocationId);
  // The store may no longer know the allocation, and its port must be closed all the same.
  if (std::find(removed.begin(), removed.end(), allocationId) == removed.end()) removed.push_back(allocationId);
  for (const std::string& id : removed) {
    // An id can have no link here, as when a joiner on the idle list already went with its host;
    // it is then not counted as freed again.
    if (links_.count(id) == 0) continue;
    CloseLinkLocked(id);
    ++counters_.freed;
    engine::Log::Info("Relay allocation {} freed {}", id, id == allocationId ? why : "with its host");
  }
}

// Forgets the address on both sides, at the link and in its host's map. `hostId` stays, so a host
// writing to an unbound joiner's port is still recognised and gets NoRoute.
void RelayServer::Unbind(Link& link) {
  if (!link.bound) return;
  if (!link.hostId.empty()) {
    if (auto host = links_.find(link.hostId); host != links_.end()) {
      auto& joiners = host->second->joinersByAddress;
      // Erases the address only while it still names this link, so an entry that belongs to
      // another joiner stays.
      if (auto it = joiners.find(*link.bound); it != joiners.end() && it->second == link.id) joiners.erase(it);
    }
  }
  link.bound.reset();
}

void RelayServer::CloseLinkLocked(const std::string& allocationId) {
  auto it = links_.find(allocationId);
  if (it == links_.end()) return;
  Link& link = *it->second;
  Unbind(link);
  for (const auto& [address, joinerId] : link.joinersByAddress) {
    // Reset directly rather than through Unbind, which would erase from the map being walked.
    if (auto joiner = links_.find(joinerId); joiner != links_.end()) joiner->second->bound.reset();
  }
  // Closing the descriptor also takes it out of epoll. The link goes last, because `link` refers
  // into it.
  close(link.fd);
  sockets_.erase(link.socketToken);
  links_.erase(it);
}

}  // namespace services::server
