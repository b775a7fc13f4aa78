#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "net/RelayBind.h"
#include "net/Wire.h"

struct _ENetHost;
struct _ENetPeer;

namespace net {

// The ENet side of a match: a host that peers connect to, or a client of one host, either
// directly at an address or through the relay. Peers are numbered by the transport: the host is
// peer 0 to a client, and a host numbers its clients from 1. Main thread only: Poll services
// ENet and reports what happened, nothing runs on another thread.
class EnetTransport {
 public:
  struct Event {
    enum class Type { Connected, Disconnected, Received };
    Type type = Type::Received;
    std::uint32_t peer = 0;
    Channel channel = Channel::Reliable;
    Bytes data;
  };

  EnetTransport();
  ~EnetTransport();
  EnetTransport(const EnetTransport&) = delete;
  EnetTransport& operator=(const EnetTransport&) = delete;

  // Direct play: the host listens at this address and port (port 0: any free one, see
  // ListenPort), a client connects to it.
  void SetConnectionData(std::string ip, std::uint16_t port);
  const std::string& ConnectionIp() const { return ip_; }
  std::uint16_t ConnectionPort() const { return port_; }
  // Through the relay, with the bytes the relay service gave: the host binds its allocation and
  // joiners reach it there.
  void SetHostRelayData(std::string address, std::uint16_t port, std::span<const std::uint8_t> allocationIdBytes,
                        std::span<const std::uint8_t> keyBytes, std::span<const std::uint8_t> connectionDataBytes,
                        bool isSecure);
  void SetClientRelayData(std::string address, std::uint16_t port, std::span<const std::uint8_t> allocationIdBytes,
                          std::span<const std::uint8_t> keyBytes, std::span<const std::uint8_t> connectionDataBytes,
                          std::span<const std::uint8_t> hostConnectionDataBytes, bool isSecure);
  bool UsesRelay() const { return relay_.has_value(); }

  // False, with the reason logged, when ENet cannot open its socket or the data is incomplete.
  bool StartServer(std::size_t maxClients);
  bool StartClient();
  bool IsRunning() const { return host_ != nullptr; }
  bool IsServer() const { return host_ != nullptr && server_; }
  // The port ENet's socket is bound at; 0 while stopped.
  std::uint16_t ListenPort() const;
  // Whether the relay has answered our BIND with BOUND (always true for direct play).
  bool IsBound() const { return !relay_ || relay_->bound; }

  void Poll(std::vector<Event>& out);
  bool Send(std::uint32_t peer, Channel channel, std::span<const std::uint8_t> bytes);
  // Ends one peer's link; it is reported disconnected by a later Poll.
  void Disconnect(std::uint32_t peer);
  // Closes every link and the socket. Queued packets go out first unless `discard`.
  void Stop(bool discard);

  // Counted for the benchmark: every datagram byte ENet sent and received, headers included.
  std::uint64_t SentBytes() const;
  std::uint64_t ReceivedBytes() const;
  // Datagrams, for adding the IP and UDP headers ENet does not count.
  std::uint64_t SentDatagrams() const;
  std::uint64_t ReceivedDatagrams() const;
  // ENet's running estimate of the round trip in milliseconds: a client's to its host, a host's
  // mean over its connected clients; 0 with nobody connected.
  std::uint32_t RoundTripMs() const;

  // A peer that has sent nothing at all for this long counts as gone. ENet pings every half
  // second, so only a peer that vanished stays this quiet, even on a link losing a fifth.
  static constexpr std::uint32_t kSilenceMs = 4000;
  // ENet's own give-up on an unacknowledged reliable message: far beyond the silence rule, so a
  // lossy but live link is never cut while its resends back off.
  static constexpr std::uint32_t kTimeoutLimit = 1u << 12;
  static constexpr std::uint32_t kTimeoutMinimumMs = 30'000;
  static constexpr std::uint32_t kTimeoutMaximumMs = 60'000;
  // The relay frees an allocation idle for 60 s; the host binds again well within that.
  static constexpr std::uint32_t kRebindIntervalMs = 20'000;
  // Until BOUND arrives a BIND is sent again this often.
  static constexpr std::uint32_t kBindRetryMs = 500;

 private:
  // When each connected peer last delivered something, for the silence rule.
  struct Heard {
    std::uint32_t atMs = 0;
    std::uint32_t incomingTotal = 0;
  };
  std::unordered_map<_ENetPeer*, Heard> lastHeard_;

  struct RelayData {
    std::string address;
    std::uint16_t port = 0;
    std::string allocationId;
    relay::Key key{};
    relay::ConnectionData connectionData{};
    std::optional<relay::ConnectionData> hostConnectionData;
    bool secure = false;
    bool bound = false;
    bool connectRequested = false;
    std::uint32_t lastBindMs = 0;
    std::vector<relay::Nonce> pending;  // nonces of BINDs not yet answered
  };

  friend struct TransportIntercept;
  void OnRelayDatagram(std::span<const std::uint8_t> datagram);
  void SendBind();
  void ConnectToHost();
  bool CreateHost(bool server, std::size_t peers);
  std::uint32_t PeerId(_ENetPeer* peer) const;
  _ENetPeer* PeerById(std::uint32_t id) const;

  std::string ip_ = "127.0.0.1";
  std::uint16_t port_ = 7777;
  std::optional<RelayData> relay_;
  _ENetHost* host_ = nullptr;
  _ENetPeer* serverPeer_ = nullptr;  // a client's link to its host
  bool server_ = false;
  std::uint32_t nextClientId_ = 1;
};

}  // namespace net
