/*
 * Gives an object its networked identity and passes lifecycle requests to the application's
 * NetworkManager. Spawning and despawning change no state here: they end in the manager's
 * SpawnObject and DespawnObject. Destroying a live object takes the same despawn path.
 */
#include "net/NetworkObject.h"

#include "engine/assets/Reflect.h"
#include "engine/log/Log.h"
#include "engine/object/Transform.h"
#include "net/NetworkBehaviour.h"
#include "net/NetworkManager.h"

namespace net {

void NetworkObject::Reflect(engine::Reflector& r) { r.Field("templateName", templateName_); }

NetworkManager* NetworkObject::Manager() const { return NetworkManager::Find(app()); }

bool NetworkObject::IsOwner() const {
  NetworkManager* m = Manager();
  // The owner id starts at 0, which is also the host's id, so without the spawned check the host
  // would own unspawned objects.
  return spawned_ && m != nullptr && m->IsListening() && m->LocalClientId() == owner_;
}

bool NetworkObject::IsLocalPlayer() const { return playerObject_ && IsOwner(); }

bool NetworkObject::Spawn(bool destroyWithScene) { return SpawnWithOwnership(0, destroyWithScene); }

bool NetworkObject::SpawnWithOwnership(std::uint32_t owner, bool destroyWithScene) {
  NetworkManager* m = Manager();
  if (m == nullptr) {
    engine::Log::Error("'{}' cannot be spawned: the game has no networking", gameObject().Name());
    return false;
  }
  return m->SpawnObject(*this, owner, false, destroyWithScene);
}

bool NetworkObject::SpawnAsPlayerObject(std::uint32_t owner, bool destroyWithScene) {
  NetworkManager* m = Manager();
  if (m == nullptr) return false;
  return m->SpawnObject(*this, owner, true, destroyWithScene);
}

void NetworkObject::Despawn(bool destroy) {
  NetworkManager* m = Manager();
  // An object that is not live returns silently, before the host check can log an error.
  if (m == nullptr || !spawned_) return;
  if (!m->IsHost()) {
    engine::Log::Error("'{}': only the host despawns networked objects", gameObject().Name());
    return;
  }
  m->DespawnObject(*this, destroy);
}

void NetworkObject::OnDestroy() {
  // Destroyed while live, by the game or with its scene: the peers let it go too.
  if (!spawned_) return;
  // Passes false because destruction is already under way.
  if (NetworkManager* m = Manager()) m->DespawnObject(*this, false);
}

namespace {
// Appends an object's own behaviours before its children's, depth first. The position becomes the
// wire index, so peers need matching hierarchies.
void Collect(engine::GameObject& object, std::vector<NetworkBehaviour*>& out) {
  object.AppendComponents(out);
  for (std::size_t i = 0; i < object.ChildCount(); ++i) Collect(object.ChildObject(i), out);
}
}  // namespace

void NetworkObject::CollectBehaviours() {
  behaviours_.clear();
  Collect(gameObject(), behaviours_);
}

}  // namespace net
