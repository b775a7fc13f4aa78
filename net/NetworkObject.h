#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/object/Component.h"

namespace net {

class NetworkBehaviour;
class NetworkManager;

// Makes its object one of the match's replicated objects. The host spawns it; every client
// then builds its own copy from the template it was registered under (or, for an object placed
// in the scene, finds its copy there) and the two are the same object to the layer.
class NetworkObject final : public engine::Component {
  ENGINE_COMPONENT(NetworkObject)

 public:
  void Reflect(engine::Reflector& r) override;

  // The spawnable template this object is built from on the clients.
  const std::string& TemplateName() const { return templateName_; }
  void SetTemplateName(std::string name) { templateName_ = std::move(name); }

  std::uint32_t NetworkObjectId() const { return networkId_; }
  std::uint32_t OwnerClientId() const { return owner_; }
  bool IsPlayerObject() const { return playerObject_; }
  bool IsSpawned() const { return spawned_; }
  bool IsSceneObject() const { return sceneObject_; }
  bool DestroyWithScene() const { return destroyWithScene_; }
  bool IsOwner() const;
  bool IsLocalPlayer() const;

  // Host only: makes the object live on every peer, owned by the host or by `owner`.
  bool Spawn(bool destroyWithScene = false);
  bool SpawnWithOwnership(std::uint32_t owner, bool destroyWithScene = false);
  bool SpawnAsPlayerObject(std::uint32_t owner, bool destroyWithScene = false);
  // Host only: ends it on every peer, and destroys it here too unless told otherwise.
  void Despawn(bool destroy = true);

  // The networked behaviours of the object and its children, in the order they are numbered on
  // the wire.
  const std::vector<NetworkBehaviour*>& Behaviours() const { return behaviours_; }

  void OnDestroy() override;

 private:
  friend class NetworkManager;

  void CollectBehaviours();
  NetworkManager* Manager() const;

  std::string templateName_;
  std::uint32_t networkId_ = 0;
  std::uint32_t owner_ = 0;
  bool playerObject_ = false;
  bool spawned_ = false;
  bool sceneObject_ = false;
  bool destroyWithScene_ = true;
  std::vector<NetworkBehaviour*> behaviours_;
};

}  // namespace net
