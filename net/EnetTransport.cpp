/*
 * Carries messages between one host and its clients over ENet, either directly or through a relay
 * that shares the same socket. The connection data set beforehand picks the route, StartServer or
 * StartClient opens the socket, and Poll then does the rest: it sends BINDs, drains ENet's events
 * into the caller's list, drops silent peers and makes a relayed client's delayed connection.
 * Without regular Poll calls nothing is received and no relay link comes up. Peers are known
 * outside by number, 0 for the host and 1 upwards for clients, and the number is kept in the ENet
 * peer's data pointer.
 */
#include "net/EnetTransport.h"

#include <enet/enet.h>
#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>

#include "engine/log/Log.h"

namespace net {

namespace {

// Channel 0 carries reliable messages and channel 1 sequenced ones; both ends open the same count.
constexpr std::size_t kChannels = 2;
// Under the relay's datagram cap with room to spare.
constexpr std::uint32_t kMtu = 1200;

// ENet and libsodium are set up once per process, however many transports are built. A failure is
// logged and construction carries on.
void InitializeEnetOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (enet_initialize() != 0) engine::Log::Error("ENet could not be initialised");
    if (sodium_init() < 0) engine::Log::Error("libsodium could not be initialised");
  });
}

// ENet hosts carry no user data; the intercept finds its transport here. Main thread only.
std::map<ENetHost*, EnetTransport*>& Transports() {
  static std::map<ENetHost*, EnetTransport*> transports;
  return transports;
}

// Wall clock time for the BIND message; the intervals in this code are measured with enet_time_get
// instead.
std::int64_t UnixSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A length other than N leaves the target untouched, so a short or long key is refused rather than
// padded or cut.
template <std::size_t N>
bool CopyExact(std::span<const std::uint8_t> from, std::array<std::uint8_t, N>& to) {
  if (from.size() != N) return false;
  std::copy(from.begin(), from.end(), to.begin());
  return true;
}

}  // namespace

// The relay's answers share ENet's socket; they are taken here and never reach ENet.
struct TransportIntercept {
  // ENet calls this for each datagram before parsing it. Returning 0 lets ENet handle the
  // datagram, returning 1 marks it as consumed, which is done for a relay message even when no
  // transport is listed for the host.
  static int ENET_CALLBACK Run(ENetHost* host, ENetEvent*) {
    std::span<const std::uint8_t> datagram(host->receivedData, host->receivedDataLength);
    if (!relay::StartsAsRelayMessage(datagram)) return 0;
    auto found = Transports().find(host);
    if (found != Transports().end()) found->second->OnRelayDatagram(datagram);
    return 1;
  }
};

EnetTransport::EnetTransport() { InitializeEnetOnce(); }

EnetTransport::~EnetTransport() { Stop(true); }

// A direct address clears the relay data, so the last setter called decides which route the next
// start takes.
void EnetTransport::SetConnectionData(std::string ip, std::uint16_t port) {
  ip_ = std::move(ip);
  port_ = port;
  relay_.reset();
}

void EnetTransport::SetHostRelayData(std::string address, std::uint16_t port,
                                     std::span<const std::uint8_t> allocationIdBytes,
                                     std::span<const std::uint8_t> keyBytes,
                                     std::span<const std::uint8_t> connectionDataBytes, bool isSecure) {
  // Built aside and moved into place only when every length fits; refused data also removes
  // whatever an earlier call had set.
  RelayData data;
  data.address = std::move(address);
  data.port = port;
  data.allocationId.assign(allocationIdBytes.begin(), allocationIdBytes.end());
  data.secure = isSecure;
  if (!CopyExact(keyBytes, data.key) || !CopyExact(connectionDataBytes, data.connectionData)) {
    engine::Log::Error("relay data refused: the key must be 32 bytes and the connection data 16");
    relay_.reset();
    return;
  }
  relay_ = std::move(data);
}

void EnetTransport::SetClientRelayData(std::string address, std::uint16_t port,
                                       std::span<const std::uint8_t> allocationIdBytes,
                                       std::span<const std::uint8_t> keyBytes,
                                       std::span<const std::uint8_t> connectionDataBytes,
                                       std::span<const std::uint8_t> hostConnectionDataBytes, bool isSecure) {
  // The shared fields go through the host's setter, which leaves hostConnectionData empty. A
  // client then adds it, and StartClient will not go through the relay without it.
  SetHostRelayData(std::move(address), port, allocationIdBytes, keyBytes, connectionDataBytes, isSecure);
  if (!relay_) return;
  relay::ConnectionData host{};
  if (!CopyExact(hostConnectionDataBytes, host)) {
    engine::Log::Error("relay data refused: the host's connection data must be 16 bytes");
    relay_.reset();
    return;
  }
  relay_->hostConnectionData = host;
}

// Any earlier host is closed first, so a transport owns at most one socket. The socket is bound in
// one of three ways: to any port for a relay, to the given address for a direct server, or to
// nothing for a direct client, whose local port the system picks.
bool EnetTransport::CreateHost(bool server, std::size_t peers) {
  Stop(true);
  ENetAddress address{};
  ENetAddress* bindAt = nullptr;
  if (relay_) {
    // Any local port: the relay knows us by the address our BIND comes from.
    address.host = ENET_HOST_ANY;
    address.port = 0;
    bindAt = &address;
  } else if (server) {
    if (enet_address_set_host_ip(&address, ip_.c_str()) != 0) {
      engine::Log::Error("cannot listen at {}: not an IPv4 address", ip_);
      return false;
    }
    address.port = port_;
    bindAt = &address;
  }
  host_ = enet_host_create(bindAt, peers, kChannels, 0, 0);
  if (host_ == nullptr) {
    engine::Log::Error("ENet could not open its socket{}", server ? " to listen" : "");
    return false;
  }
  host_->mtu = kMtu;
  enet_host_bandwidth_throttle(host_);
  server_ = server;
  if (relay_) {
    Transports()[host_] = this;
    host_->intercept = &TransportIntercept::Run;
    // A new socket means a new source address, so neither an earlier binding nor the nonces of
    // earlier BINDs count for it.
    relay_->bound = false;
    relay_->connectRequested = false;
    relay_->pending.clear();
  }
  return true;
}

// Success means the socket is open, not that the relay has accepted the binding; Poll repeats the
// BIND until it does. A request for 0 clients still opens one slot.
bool EnetTransport::StartServer(std::size_t maxClients) {
  if (!CreateHost(true, std::max<std::size_t>(maxClients, 1))) return false;
  // Client numbers start at 1 because 0 stands for the host.
  nextClientId_ = 1;
  if (relay_) SendBind();
  return true;
}

// Success means only that the attempt has begun; the Connected event from Poll tells when the link
// is up.
bool EnetTransport::StartClient() {
  if (!CreateHost(false, 1)) return false;
  if (relay_) {
    if (!relay_->hostConnectionData) {
      engine::Log::Error("a client through the relay needs its host's connection data");
      Stop(true);
      return false;
    }
    // Connecting waits for BOUND: the relay drops what an unbound address sends.
    SendBind();
    return true;
  }
  ConnectToHost();
  if (serverPeer_ == nullptr) {
    Stop(true);
    return false;
  }
  return true;
}

// Failure shows as serverPeer_ staying null, which StartClient checks. The address may be a host
// name here, unlike the literal one a direct server needs for listening.
void EnetTransport::ConnectToHost() {
  ENetAddress to{};
  const std::string& ip = relay_ ? relay_->address : ip_;
  if (enet_address_set_host(&to, ip.c_str()) != 0) {
    engine::Log::Error("cannot connect to {}: unknown address", ip);
    return;
  }
  to.port = relay_ ? relay_->port : port_;
  serverPeer_ = enet_host_connect(host_, &to, kChannels, 0);
  if (serverPeer_ == nullptr) {
    engine::Log::Error("ENet has no free peer to connect with");
    return;
  }
  serverPeer_->data = nullptr;  // peer 0, the host
  enet_peer_timeout(serverPeer_, kTimeoutLimit, kTimeoutMinimumMs, kTimeoutMaximumMs);
}

// Each BIND carries a fresh nonce and the current time. It goes out on ENet's own socket, because
// the relay must see the same source address that the game traffic will use.
void EnetTransport::SendBind() {
  relay::Bind bind;
  bind.allocationId = relay_->allocationId;
  bind.connectionData = relay_->connectionData;
  bind.hostConnectionData = relay_->hostConnectionData;
  bind.unixSeconds = UnixSeconds();
  randombytes_buf(bind.nonce.data(), bind.nonce.size());
  std::vector<std::uint8_t> datagram = relay::EncodeBind(bind, relay_->key);
  // Stamped before anything can fail, so a failed attempt also waits out the full interval before
  // Poll tries again.
  relay_->lastBindMs = enet_time_get();
  if (datagram.empty()) {
    engine::Log::Error("the relay allocation id cannot be sent");
    return;
  }
  ENetAddress to{};
  if (enet_address_set_host(&to, relay_->address.c_str()) != 0) {
    engine::Log::Error("cannot reach the relay at {}: unknown address", relay_->address);
    return;
  }
  to.port = relay_->port;
  ENetBuffer buffer{};
  buffer.data = datagram.data();
  buffer.dataLength = datagram.size();
  if (enet_socket_send(host_->socket, &to, &buffer, 1) < 0) {
    engine::Log::Warning("the BIND to the relay could not be sent");
    return;
  }
  // Reached only when the send reported no error; OnRelayDatagram accepts an answer only if its
  // nonce is in this list.
  relay_->pending.push_back(bind.nonce);
  // Answers to old BINDs are still welcome, but only a few are worth remembering.
  if (relay_->pending.size() > 8) relay_->pending.erase(relay_->pending.begin());
}

// Runs inside enet_host_service by way of the intercept, so it only records the outcome; the
// connection itself is left to the end of Poll. A refusal is logged and leaves the bound flag as
// it was.
void EnetTransport::OnRelayDatagram(std::span<const std::uint8_t> datagram) {
  std::optional<relay::Answer> answer = relay::DecodeAnswer(datagram);
  if (!answer || !relay_) return;
  auto match = std::find(relay_->pending.begin(), relay_->pending.end(), answer->nonce);
  if (match == relay_->pending.end()) return;  // not an answer to a BIND of ours
  // Each nonce is good for one answer, so a repeated datagram finds no match and is ignored.
  relay_->pending.erase(match);
  if (answer->bound) {
    relay_->bound = true;
    return;
  }
  engine::Log::Error("the relay refused to bind: {}", relay::RefusalText(answer->refusal));
}

// Asks the socket itself, which gives the real port even when port 0 let the system choose. The
// result is 0 when nothing is open.
std::uint16_t EnetTransport::ListenPort() const {
  if (host_ == nullptr) return 0;
  ENetAddress address{};
  if (enet_socket_get_address(host_->socket, &address) != 0) return 0;
  return address.port;
}

// The pointer's value is the number itself and is never dereferenced. Null reads as 0, which is
// how a client sees its host.
std::uint32_t EnetTransport::PeerId(ENetPeer* peer) const {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(peer->data));
}

// A client knows only peer 0, which may still be connecting; a server searches its connected
// peers. Null means the number is unknown or the link has gone.
ENetPeer* EnetTransport::PeerById(std::uint32_t id) const {
  if (host_ == nullptr) return nullptr;
  if (!server_) return id == 0 ? serverPeer_ : nullptr;
  for (std::size_t i = 0; i < host_->peerCount; ++i) {
    ENetPeer* peer = &host_->peers[i];
    if (peer->state == ENET_PEER_STATE_CONNECTED && PeerId(peer) == id) return peer;
  }
  return nullptr;
}

// Events are appended to the list, which is not cleared here. The order matters: BINDs go out
// first, then ENet is drained, which may set the bound flag, and only then is a waiting client
// connected.
void EnetTransport::Poll(std::vector<Event>& out) {
  if (host_ == nullptr) return;
  if (relay_) {
    const std::uint32_t now = enet_time_get();
    // An unanswered BIND is repeated after kBindRetryMs, an accepted one renewed after
    // kRebindIntervalMs.
    const std::uint32_t every = relay_->bound ? kRebindIntervalMs : kBindRetryMs;
    // Only a host keeps binding: a joiner's traffic to its host keeps its own link alive.
    if ((server_ || !relay_->bound) && now - relay_->lastBindMs >= every) SendBind();
  }
  ENetEvent event;
  // A timeout of 0 takes what is already there without waiting; no event or an error ends the
  // loop.
  while (host_ != nullptr && enet_host_service(host_, &event, 0) > 0) {
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT: {
        if (server_) {
          // The number must be stored before PeerId reads it for the event below. Numbers count
          // upwards and are not taken back when a client leaves, so a late message for an old
          // client does not reach a new one.
          event.peer->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(nextClientId_++));
          enet_peer_timeout(event.peer, kTimeoutLimit, kTimeoutMinimumMs, kTimeoutMaximumMs);
        }
        lastHeard_[event.peer] = {enet_time_get(), event.peer->incomingDataTotal};
        out.push_back({Event::Type::Connected, PeerId(event.peer), Channel::Reliable, {}});
        break;
      }
      case ENET_EVENT_TYPE_DISCONNECT: {
        // Also reached when a client's connection attempt fails, so Disconnected can arrive
        // without an earlier Connected. ENet reuses peer slots, which is why the timestamp and the
        // number are removed, the number only after the event has read it.
        lastHeard_.erase(event.peer);
        out.push_back({Event::Type::Disconnected, PeerId(event.peer), Channel::Reliable, {}});
        if (event.peer == serverPeer_) serverPeer_ = nullptr;
        event.peer->data = nullptr;
        break;
      }
      case ENET_EVENT_TYPE_RECEIVE: {
        lastHeard_[event.peer] = {enet_time_get(), event.peer->incomingDataTotal};
        // The bytes are copied because the packet is destroyed right after, and its data goes with
        // it.
        Event received{Event::Type::Received, PeerId(event.peer),
                       event.channelID == 1 ? Channel::Sequenced : Channel::Reliable,
                       Bytes(event.packet->data, event.packet->data + event.packet->dataLength)};
        enet_packet_destroy(event.packet);
        out.push_back(std::move(received));
        break;
      }
      case ENET_EVENT_TYPE_NONE:
        break;
    }
  }
  if (host_ != nullptr) {
    // A second check beside ENet's own timeout, made after the drain so that datagrams which have
    // just arrived count first.
    const std::uint32_t now = enet_time_get();
    for (std::size_t i = 0; i < host_->peerCount; ++i) {
      ENetPeer* peer = &host_->peers[i];
      if (peer->state != ENET_PEER_STATE_CONNECTED) continue;
      // Any datagram counts, pings and acknowledgements included: ENet adds each one's size to the
      // peer's incoming total (and zeroes it once a second), so a change means it was heard from.
      auto heard = lastHeard_.find(peer);
      if (heard == lastHeard_.end()) continue;  // stamped when it connected
      // A fall counts as well as a rise: a total going from 5000 to 0 also restarts the clock.
      if (peer->incomingDataTotal != heard->second.incomingTotal) {
        heard->second = {now, peer->incomingDataTotal};
        continue;
      }
      // A peer last stamped at 1000 ms is dropped once the clock reaches 1000 + kSilenceMs.
      if (now - heard->second.atMs < kSilenceMs) continue;
      lastHeard_.erase(heard);
      // enet_peer_reset closes the link without notifying the other side or raising an ENet event,
      // so Disconnected is reported by hand, while the peer still has its number.
      out.push_back({Event::Type::Disconnected, PeerId(peer), Channel::Reliable, {}});
      if (peer == serverPeer_) serverPeer_ = nullptr;
      peer->data = nullptr;
      enet_peer_reset(peer);
    }
  }
  if (relay_ && !server_ && relay_->bound && !relay_->connectRequested) {
    // Set before the attempt, so a host makes one connection attempt at most and later polls do
    // not repeat it.
    relay_->connectRequested = true;
    ConnectToHost();
  }
}

// True means the message was queued, not that it arrived; ENet sends it on the next Poll or flush.
bool EnetTransport::Send(std::uint32_t peer, Channel channel, std::span<const std::uint8_t> bytes) {
  ENetPeer* to = PeerById(peer);
  if (to == nullptr || to->state != ENET_PEER_STATE_CONNECTED) return false;
  // Without the reliable flag a lost packet is not sent again, and ENet drops one that arrives
  // after a newer one on its channel.
  const enet_uint32 flags = channel == Channel::Reliable ? ENET_PACKET_FLAG_RELIABLE : 0;
  ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), flags);
  if (packet == nullptr) return false;
  if (enet_peer_send(to, static_cast<enet_uint8>(channel), packet) != 0) {
    // ENet takes ownership of the packet only when the send succeeds; otherwise it must be freed
    // here.
    enet_packet_destroy(packet);
    return false;
  }
  return true;
}

// The link closes through an exchange with the other side, so the peer leaves only as later polls
// run. An unknown number is ignored.
void EnetTransport::Disconnect(std::uint32_t peer) {
  if (ENetPeer* p = PeerById(peer)) enet_peer_disconnect(p, 0);
}

// May be called at any time, also twice. It adds no Disconnected events, and it keeps the address
// or relay data, so the transport can be started again.
void EnetTransport::Stop(bool discard) {
  if (host_ == nullptr) return;
  // What was queued goes out in one flush before the links close; the peers are not waited for.
  if (!discard) enet_host_flush(host_);
  for (std::size_t i = 0; i < host_->peerCount; ++i) {
    ENetPeer* peer = &host_->peers[i];
    // Sends a notice and frees the slot at once, without waiting for a reply that no later poll
    // would read.
    if (peer->state != ENET_PEER_STATE_DISCONNECTED) enet_peer_disconnect_now(peer, 0);
  }
  // The entry goes before the host is destroyed, since a later host could be given the same
  // address and find a stale transport.
  Transports().erase(host_);
  enet_host_destroy(host_);
  host_ = nullptr;
  serverPeer_ = nullptr;
  lastHeard_.clear();
}

// These four totals belong to the ENet host, so they read 0 after Stop and start afresh with the
// next host.
std::uint64_t EnetTransport::SentBytes() const { return host_ != nullptr ? host_->totalSentData : 0; }
std::uint64_t EnetTransport::ReceivedBytes() const { return host_ != nullptr ? host_->totalReceivedData : 0; }
std::uint64_t EnetTransport::SentDatagrams() const { return host_ != nullptr ? host_->totalSentPackets : 0; }
std::uint64_t EnetTransport::ReceivedDatagrams() const { return host_ != nullptr ? host_->totalReceivedPackets : 0; }

// A client reports the trip to its host; a server reports the average over its connected peers,
// rounded down, so 40 and 61 ms give 50. With nobody connected it is 0.
std::uint32_t EnetTransport::RoundTripMs() const {
  if (host_ == nullptr) return 0;
  if (!server_) return serverPeer_ != nullptr && serverPeer_->state == ENET_PEER_STATE_CONNECTED ? serverPeer_->roundTripTime : 0;
  std::uint64_t total = 0;
  std::uint32_t peers = 0;
  for (std::size_t i = 0; i < host_->peerCount; ++i) {
    const ENetPeer& peer = host_->peers[i];
    if (peer.state != ENET_PEER_STATE_CONNECTED) continue;
    total += peer.roundTripTime;
    ++peers;
  }
  return peers == 0 ? 0 : static_cast<std::uint32_t>(total / peers);
}

}  // namespace net
