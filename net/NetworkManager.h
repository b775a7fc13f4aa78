#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/loop/FrameSystem.h"
#include "engine/object/Ref.h"
#include "net/EnetTransport.h"
#include "net/Wire.h"

namespace engine {
class Application;
class ComponentRegistry;
class GameObject;
class Scene;
}  // namespace engine

namespace net {

class NetworkBehaviour;
class NetworkObject;

// A list of callbacks by handle.
template <class... Args>
class NetworkEvent {
 public:
  int Add(std::function<void(Args...)> f) {
    entries_.emplace_back(++next_, std::move(f));
    return next_;
  }
  void Remove(int handle) {
    std::erase_if(entries_, [handle](const auto& e) { return e.first == handle; });
  }
  void Raise(Args... args) {
    auto entries = entries_;
    for (auto& [handle, f] : entries) f(args...);
  }

 private:
  std::vector<std::pair<int, std::function<void(Args...)>>> entries_;
  int next_ = 0;
};

// One running game's side of a networked match, as host or client. It is a frame system of its
// application, so two applications in one process are two peers. Everything runs on the main
// thread: ENet is polled once at the start of each frame and what changed goes out at the tick
// rate at the end of the frame.
//
// The host is client 0 and plays as a client of itself: on the host IsHost, IsServer and
// IsClient all hold; on a client only IsClient.
class NetworkManager final : public engine::FrameSystem {
 public:
  // The application's manager, made on first use.
  static NetworkManager& Of(engine::Application& app);
  // The application's manager, or nothing when it has none.
  static NetworkManager* Find(engine::Application& app);

  explicit NetworkManager(engine::Application& app);
  ~NetworkManager() override;

  EnetTransport& Transport() { return transport_; }

  // What a client builds when the host spawns an object of `templateName`. Without a factory the
  // template is instantiated from the assets.
  using Factory = std::function<engine::GameObject*(engine::Scene& scene)>;
  void RegisterSpawnable(std::string templateName, Factory factory = {});
  bool IsSpawnable(std::string_view templateName) const;
  // The template of the object the host spawns for each peer; none: no player objects.
  void SetPlayerTemplate(std::string templateName) { playerTemplate_ = std::move(templateName); }
  void SetMaxClients(std::size_t count) { maxClients_ = count; }
  void SetTickRate(int ticksPerSecond) { tickRate_ = ticksPerSecond > 0 ? ticksPerSecond : 60; }
  int TickRate() const { return tickRate_; }

  bool StartHost();
  bool StartClient();
  // Ends the match on this peer: every object is despawned here (and, from the host, on every
  // client) and the links are closed. Unless `discardMessages`, what is queued goes out first.
  void Shutdown(bool discardMessages = false);

  bool IsListening() const { return role_ != Role::None; }
  // Within a Shutdown this peer asked for, as its objects are despawned; a link that is lost
  // despawns them without it.
  bool ShuttingDown() const { return shuttingDown_; }
  bool IsHost() const { return role_ == Role::Host; }
  bool IsServer() const { return role_ == Role::Host; }
  bool IsClient() const { return role_ != Role::None; }
  // Whether a client has been welcomed by its host (always, on the host).
  bool IsConnectedClient() const { return IsHost() || welcomed_; }
  std::uint32_t LocalClientId() const { return localClientId_; }
  // The host's own id first, then its clients in the order they came; a client knows the host
  // and itself.
  const std::vector<std::uint32_t>& ConnectedClientsIds() const { return clients_; }

  NetworkEvent<std::uint32_t> OnClientConnected;
  NetworkEvent<std::uint32_t> OnClientDisconnected;

  NetworkObject* SpawnedObject(std::uint32_t networkId) const;
  std::vector<NetworkObject*> SpawnedObjects() const;
  // The player object of `clientId`, or nothing.
  NetworkObject* PlayerObjectOf(std::uint32_t clientId) const;

  // Messages that did not decode or did not fit what they named; a peer that keeps sending them
  // is disconnected.
  std::uint64_t MalformedMessages() const { return malformed_; }
  static constexpr int kMalformedLimit = 16;

  // The layer's own side, for objects and behaviours.
  bool SpawnObject(NetworkObject& object, std::uint32_t owner, bool playerObject, bool destroyWithScene);
  void DespawnObject(NetworkObject& object, bool destroy);
  void SendRpc(NetworkBehaviour& behaviour, std::uint32_t id, const Bytes& payload);

  void OnFrameStart(engine::Application& app) override;
  void OnFrameEnd(engine::Application& app) override;

 private:
  enum class Role { None, Host, Client };

  void Handle(const EnetTransport::Event& event);
  void HandleOnHost(std::uint32_t peer, Message& message);
  void HandleOnClient(Message& message);
  void OnPeerConnected(std::uint32_t peer);
  void OnPeerDisconnected(std::uint32_t peer);
  void Reject(std::uint32_t peer, std::string_view why);

  void ClientSpawn(Spawn& spawn);
  bool ApplyVariables(NetworkObject& object, const std::vector<VariableEntry>& entries, bool notify,
                      std::uint32_t writer);
  bool RunCall(NetworkObject& object, const Call& call, std::uint32_t sender);
  Spawn SpawnMessageOf(const NetworkObject& object, std::uint32_t forClient) const;
  void SpawnPlayerFor(std::uint32_t clientId);
  void SpawnSceneObjects();
  void SendTo(std::uint32_t client, Channel channel, const Message& message);
  void SendToClients(Channel channel, const Message& message);
  void Tick();
  void EndLocally();

  engine::Application& app_;
  EnetTransport transport_;
  bool shuttingDown_ = false;
  std::map<std::string, Factory, std::less<>> spawnables_;
  std::string playerTemplate_;
  std::size_t maxClients_ = 8;
  int tickRate_ = 60;
  double tickClock_ = 0.0;
  std::uint32_t tick_ = 0;

  Role role_ = Role::None;
  bool welcomed_ = false;
  std::uint32_t localClientId_ = 0;
  std::vector<std::uint32_t> clients_;
  std::map<std::uint32_t, engine::Ref<NetworkObject>> objects_;  // by id, so in spawn order
  std::uint32_t nextNetworkId_ = 1;
  std::map<std::uint32_t, int> strikes_;
  std::uint64_t malformed_ = 0;
  std::vector<EnetTransport::Event> events_;
};

// Registers the layer's components for data: NetworkObject and NetworkTransform.
void RegisterNetComponents(engine::ComponentRegistry& registry);

}  // namespace net
