/*
 * Connects one component of a networked object to the match: its variables, its remote calls and
 * questions about who owns it. A variable registers itself with its behaviour when constructed,
 * and calls are added to a table searched by id. Role questions go to the application's
 * NetworkManager and ownership questions to the NetworkObject, each answering false or 0 when
 * there is none. Outgoing calls pass through here to the manager, which checks and routes them.
 */
#include "net/NetworkBehaviour.h"

#include <algorithm>

#include "engine/log/Log.h"
#include "net/NetworkManager.h"
#include "net/NetworkObject.h"

namespace net {

NetworkVariableBase::NetworkVariableBase(NetworkBehaviour* behaviour, ReadPermission read, WritePermission write)
    : behaviour_(behaviour), read_(read), write_(write) {
  // The position in this list is the variable's index in messages, so host and client must
  // construct a behaviour's variables in the same order.
  if (behaviour_ != nullptr) behaviour_->variables_.push_back(this);
}

bool NetworkVariableBase::MayWrite() const {
  // Before spawn and after despawn object_ is null, so such writes pass without a role check.
  if (behaviour_ == nullptr || !behaviour_->IsSpawned()) return true;  // initial values
  if (behaviour_->IsHost()) return true;
  if (write_ == WritePermission::Owner && behaviour_->IsOwner()) return true;
  engine::Log::Warning("{} on '{}': only the host writes this variable; the write changes nothing",
                       behaviour_->TypeName(), behaviour_->gameObject().Name());
  return false;
}

NetworkManager* NetworkBehaviour::Manager() const { return NetworkManager::Find(app()); }

NetworkObject* NetworkBehaviour::NetworkObjectOf() const {
  // object_ is set while spawned; otherwise the parents are searched, so ownership can be asked
  // before the object goes live.
  if (object_ != nullptr) return object_;
  return gameObject().GetComponentInParent<NetworkObject>();
}

bool NetworkBehaviour::IsSpawned() const { return object_ != nullptr && object_->IsSpawned(); }

bool NetworkBehaviour::IsHost() const {
  NetworkManager* m = Manager();
  return m != nullptr && m->IsHost();
}
bool NetworkBehaviour::IsServer() const { return IsHost(); }
bool NetworkBehaviour::IsClient() const {
  NetworkManager* m = Manager();
  return m != nullptr && m->IsClient();
}
bool NetworkBehaviour::IsOwner() const {
  NetworkObject* o = NetworkObjectOf();
  return o != nullptr && o->IsOwner();
}
bool NetworkBehaviour::IsLocalPlayer() const {
  NetworkObject* o = NetworkObjectOf();
  return o != nullptr && o->IsLocalPlayer();
}
std::uint32_t NetworkBehaviour::OwnerClientId() const {
  NetworkObject* o = NetworkObjectOf();
  return o != nullptr ? o->OwnerClientId() : 0;
}
std::uint64_t NetworkBehaviour::NetworkObjectId() const {
  NetworkObject* o = NetworkObjectOf();
  return o != nullptr ? o->NetworkObjectId() : 0;
}

const NetworkBehaviour::Rpc* NetworkBehaviour::FindRpc(std::uint32_t id) const {
  auto found = std::find_if(rpcs_.begin(), rpcs_.end(), [id](const Rpc& r) { return r.id == id; });
  // Points into rpcs_, so a later AddRpc can leave it dangling; use it at once.
  return found != rpcs_.end() ? &*found : nullptr;
}

void NetworkBehaviour::AddRpc(std::uint32_t id, std::string name, RpcTarget target, bool requireOwnership,
                              std::function<bool(std::span<const std::uint8_t>, const RpcParams&)> run) {
  // The first declaration wins, which keeps one id from meaning two calls.
  if (FindRpc(id) != nullptr) {
    engine::Log::Error("{}: call id {} is declared twice; {} is ignored", TypeName(), id, name);
    return;
  }
  rpcs_.push_back({id, std::move(name), target, requireOwnership, std::move(run)});
}

void NetworkBehaviour::SendRpc(std::uint32_t id, const Bytes& payload) {
  NetworkManager* m = Manager();
  if (m == nullptr || !m->IsListening()) return;
  m->SendRpc(*this, id, payload);
}

}  // namespace net
