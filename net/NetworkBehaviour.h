#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/object/Component.h"
#include "net/NetworkVariable.h"
#include "net/Wire.h"

namespace net {

class NetworkManager;
class NetworkObject;

// Who a call goes to. The values travel and are fixed.
enum class RpcTarget : std::uint8_t { Host = 0, Everyone = 1 };

struct RpcParams {
  std::uint32_t senderClientId = 0;  // on a client, every call arrives from the host, 0
};

// A component of a networked object: it learns when the object goes live on this peer and when
// it leaves, owns the object's replicated variables and declares its remote calls. A call has a
// fixed 32-bit id that never changes once chosen, and its arguments travel in order.
class NetworkBehaviour : public engine::Component {
 public:
  bool IsHost() const;
  bool IsClient() const;
  bool IsServer() const;
  bool IsOwner() const;
  bool IsLocalPlayer() const;
  bool IsSpawned() const;
  std::uint32_t OwnerClientId() const;
  std::uint64_t NetworkObjectId() const;
  NetworkObject* NetworkObjectOf() const;
  NetworkManager* Manager() const;

  virtual void OnNetworkSpawn() {}
  virtual void OnNetworkDespawn() {}

  // A call that runs on the host. With `requireOwnership` only the object's owner may make it:
  // the caller refuses to send otherwise, and the host refuses what arrives from anyone else.
  template <class... A, class F>
  void RegisterHostRpc(std::uint32_t id, std::string name, F body, bool requireOwnership = true) {
    AddRpc(id, std::move(name), RpcTarget::Host, requireOwnership, Decoder<A...>(std::move(body)));
  }
  // A call that runs on every peer, the caller included.
  template <class... A, class F>
  void RegisterEveryoneRpc(std::uint32_t id, std::string name, F body) {
    AddRpc(id, std::move(name), RpcTarget::Everyone, false, Decoder<A...>(std::move(body)));
  }
  // Does nothing at all while the layer is not listening.
  template <class... A>
  void CallRpc(std::uint32_t id, const A&... args) {
    WireWriter w;
    (WireValue<std::decay_t<A>>::Write(w, args), ...);
    SendRpc(id, w.bytes());
  }

  // The layer's side.
  struct Rpc {
    std::uint32_t id = 0;
    std::string name;
    RpcTarget target = RpcTarget::Host;
    bool requireOwnership = true;
    // False when the payload is not exactly the call's arguments.
    std::function<bool(std::span<const std::uint8_t>, const RpcParams&)> run;
  };
  const Rpc* FindRpc(std::uint32_t id) const;
  const std::vector<NetworkVariableBase*>& Variables() const { return variables_; }

 private:
  friend class NetworkVariableBase;
  friend class NetworkObject;
  friend class NetworkManager;

  template <class... A, class F>
  static std::function<bool(std::span<const std::uint8_t>, const RpcParams&)> Decoder(F body) {
    return [body = std::move(body)](std::span<const std::uint8_t> payload, const RpcParams& params) {
      WireReader r(payload);
      // Braced initialisation reads the arguments left to right.
      std::tuple<std::optional<A>...> args{WireValue<A>::Read(r)...};
      if (!r.atEnd()) return false;
      return std::apply(
          [&](auto&... a) {
            if ((!a.has_value() || ...)) return false;
            body(*a..., params);
            return true;
          },
          args);
    };
  }
  void AddRpc(std::uint32_t id, std::string name, RpcTarget target, bool requireOwnership,
              std::function<bool(std::span<const std::uint8_t>, const RpcParams&)> run);
  void SendRpc(std::uint32_t id, const Bytes& payload);

  std::vector<NetworkVariableBase*> variables_;
  std::vector<Rpc> rpcs_;
  NetworkObject* object_ = nullptr;  // set while spawned
};

}  // namespace net
