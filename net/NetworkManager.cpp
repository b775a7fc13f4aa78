/*
 * Runs the match on both sides: the host owns the list of live objects and clients mirror it.
 * OnFrameStart polls the transport and passes each event to Handle, which decodes it and
 * dispatches by role; OnFrameEnd runs Tick at a fixed rate to send changed variables and, on the
 * host, poses. Spawns, despawns and calls are sent at once on the reliable channel. The maps
 * objects_ and clients_ are shared by nearly all of it, and clients_ on the host includes the host
 * itself as 0, so sending loops skip that entry. A client must be welcomed before it accepts
 * spawns.
 */
#include "net/NetworkManager.h"

#include <algorithm>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/SceneLoader.h"
#include "engine/log/Log.h"
#include "engine/loop/Application.h"
#include "engine/object/SceneManager.h"
#include "engine/object/Transform.h"
#include "net/NetworkBehaviour.h"
#include "net/NetworkObject.h"
#include "net/NetworkTransform.h"

namespace net {

// Who sends what, and what each side does with it. The byte layouts are in Wire.cpp.
//
//   WELCOME    host -> a new client, first of all: the client's id.
//   SPAWN      host -> clients: an object goes live, with every variable's current value. A new
//              client gets one per live object in spawn order, then its own player object.
//              Flag bit 2 marks an object placed in the scene: its name is the object's path
//              there, and the client takes its own copy rather than building one.
//   DESPAWN    host -> clients: the object ends and is destroyed (a scene object is kept).
//   VARIABLES  host -> clients at the tick: the values changed since the last one. A client
//              sends its own changes of owner-written variables of objects it owns; the host
//              takes them only from the owner.
//   CALL       client -> host: a call to the host (its owner check made again here) or to
//              every peer (run on the host, then sent on to every client); host -> clients: a
//              call to every peer.
//   TRANSFORMS host -> clients at the tick, channel 1: every NetworkTransform's pose.
//
// Anything else (a kind the receiver never gets, an unknown object, behaviour, variable or
// call, bytes that do not decode) is dropped and counted against the peer.

namespace {
constexpr std::uint8_t kSceneObjectFlagInName = '/';  // scene object names are paths: "/Root/Child"

// Walks up to the root, putting each parent's name in front: Child under Root gives "Root/Child",
// then the leading slash is added. Both peers must have the same names and nesting for the client
// to find its copy.
std::string PathOf(const engine::GameObject& object) {
  std::string path = object.Name();
  for (const engine::GameObject* p = object.ParentObject(); p != nullptr; p = p->ParentObject()) {
    path = p->Name() + "/" + path;
  }
  return static_cast<char>(kSceneObjectFlagInName) + path;
}
}  // namespace

// Creates the system on first use, while Find gives null when nobody has asked for one yet.
NetworkManager& NetworkManager::Of(engine::Application& app) {
  if (NetworkManager* found = Find(app)) return *found;
  return app.AddSystem(std::make_unique<NetworkManager>(app));
}

NetworkManager* NetworkManager::Find(engine::Application& app) { return app.GetSystem<NetworkManager>(); }

NetworkManager::NetworkManager(engine::Application& app) : app_(app) {}

NetworkManager::~NetworkManager() {
  // The scenes are gone by now; only the links are left to close.
  objects_.clear();
  transport_.Stop(true);
}

void NetworkManager::RegisterSpawnable(std::string templateName, Factory factory) {
  // A leading slash is refused because ClientSpawn takes such a name for a scene path and would
  // never look it up as a template.
  if (templateName.empty() || templateName.size() > kTemplateNameMaxLength || templateName[0] == '/') {
    engine::Log::Error("'{}' cannot be a spawnable template name", templateName);
    return;
  }
  // Without a factory the template is instantiated by its own name. The lambda keeps a copy of
  // that name because templateName is moved into the map below.
  if (!factory) {
    factory = [this, name = templateName](engine::Scene&) { return engine::Instantiate(app_, name); };
  }
  // Registering a name again replaces its factory.
  spawnables_[std::move(templateName)] = std::move(factory);
}

bool NetworkManager::IsSpawnable(std::string_view templateName) const {
  return spawnables_.find(templateName) != spawnables_.end();
}

// ---- Start and stop

bool NetworkManager::StartHost() {
  if (IsListening()) {
    engine::Log::Warning("the network game is already running");
    return false;
  }
  // Nothing of the manager's state changes until the transport is up, so a failed start leaves it
  // as it was.
  if (!transport_.StartServer(maxClients_)) return false;
  role_ = Role::Host;
  localClientId_ = 0;
  // The host counts as client 0. This must be set before the spawns below, since SpawnObject
  // refuses an owner that is not in clients_.
  clients_ = {0};
  tick_ = 0;
  tickClock_ = 0.0;
  engine::Log::Info("network game started as host{}", transport_.UsesRelay() ? " through the relay" : "");
  SpawnSceneObjects();
  SpawnPlayerFor(0);
  OnClientConnected.Raise(0);
  return true;
}

bool NetworkManager::StartClient() {
  if (IsListening()) {
    engine::Log::Warning("the network game is already running");
    return false;
  }
  if (!transport_.StartClient()) return false;
  role_ = Role::Client;
  // The link is not up yet. The id stays 0 as a placeholder until the Welcome message brings the
  // real one.
  welcomed_ = false;
  localClientId_ = 0;
  clients_.clear();
  engine::Log::Info("network game started as client{}", transport_.UsesRelay() ? " through the relay" : "");
  return true;
}

void NetworkManager::Shutdown(bool discardMessages) {
  if (!IsListening()) return;
  if (IsHost() && !discardMessages) {
    // Last values go out before the despawns, because a client rejects variables for an object it
    // has already dropped. Stop then flushes both, as discardMessages is false here.
    Tick();
    for (auto& [id, ref] : objects_) {
      if (ref) SendToClients(Channel::Reliable, Despawn{id});
    }
  }
  transport_.Stop(discardMessages);
  shuttingDown_ = true;
  EndLocally();
  shuttingDown_ = false;
  engine::Log::Info("network game shut down");
}

void NetworkManager::EndLocally() {
  // Despawned here in reverse spawn order, each destroyed unless the scene placed it.
  auto objects = std::move(objects_);
  // A moved-from map is only sure to be valid, not empty, so it is cleared. The despawn callbacks
  // below then find none of the old objects by id, and changes to objects_ cannot disturb the
  // loop.
  objects_.clear();
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
    NetworkObject* object = it->second.Get();
    // Skips an object that is gone or that an earlier callback in this loop already despawned.
    if (object == nullptr || !object->spawned_) continue;
    object->spawned_ = false;
    for (NetworkBehaviour* b : object->behaviours_) {
      b->OnNetworkDespawn();
      b->object_ = nullptr;
    }
    if (!object->sceneObject_) engine::Destroy(object->gameObject());
  }
  role_ = Role::None;
  welcomed_ = false;
  clients_.clear();
  strikes_.clear();
}

// ---- Spawning

bool NetworkManager::SpawnObject(NetworkObject& object, std::uint32_t owner, bool playerObject,
                                 bool destroyWithScene) {
  // Every check comes before the first change, so a refused spawn leaves the object untouched and
  // uses up no id.
  if (!IsHost()) {
    engine::Log::Error("'{}': only a running host spawns networked objects", object.gameObject().Name());
    return false;
  }
  // Spawning a live object again counts as success but does not change its owner or flags.
  if (object.spawned_) return true;
  // Scene objects are exempt: clients find those by path and need no factory.
  if (!object.sceneObject_ && !IsSpawnable(object.templateName_)) {
    engine::Log::Error("'{}' cannot be spawned: template '{}' is not registered as spawnable",
                       object.gameObject().Name(), object.templateName_);
    return false;
  }
  if (std::find(clients_.begin(), clients_.end(), owner) == clients_.end()) {
    engine::Log::Error("'{}' cannot be owned by client {}: no such client", object.gameObject().Name(), owner);
    return false;
  }
  // Ids rise with each spawn, so walking objects_ in key order gives spawn order; the messages to
  // a new client and the reverse teardown both rely on it.
  object.networkId_ = nextNetworkId_++;
  object.owner_ = owner;
  object.playerObject_ = playerObject;
  object.destroyWithScene_ = destroyWithScene;
  object.CollectBehaviours();
  object.spawned_ = true;
  objects_[object.networkId_] = engine::Ref<NetworkObject>(&object);
  // Only a root object that should outlive its scene is moved. A scene object or a child stays
  // where it is.
  if (!destroyWithScene && !object.sceneObject_ && object.gameObject().ParentObject() == nullptr) {
    engine::SceneManager::Of(app_).DontDestroyOnLoad(object.gameObject());
  }
  // Two passes, so that every behaviour is already attached when the first OnNetworkSpawn runs and
  // may use its siblings as spawned.
  for (NetworkBehaviour* b : object.behaviours_) b->object_ = &object;
  for (NetworkBehaviour* b : object.behaviours_) b->OnNetworkSpawn();
  // The values set while going live travel with the spawn itself.
  for (std::uint32_t client : clients_) {
    if (client != 0) SendTo(client, Channel::Reliable, SpawnMessageOf(object, client));
  }
  // The spawn message already carried these values; left dirty, they would be sent again at the
  // next tick.
  for (NetworkBehaviour* b : object.behaviours_) {
    for (NetworkVariableBase* v : b->variables_) v->ClearDirty();
  }
  return true;
}

// Does nothing for an object that is not spawned. It is unlisted and marked as down before the
// callbacks run, so in OnNetworkDespawn IsSpawned is already false, while object_ is still set and
// owner and id can be read. On a client no message is sent.
void NetworkManager::DespawnObject(NetworkObject& object, bool destroy) {
  if (!object.spawned_) return;
  const std::uint32_t id = object.networkId_;
  object.spawned_ = false;
  objects_.erase(id);
  if (IsHost()) SendToClients(Channel::Reliable, Despawn{id});
  for (NetworkBehaviour* b : object.behaviours_) {
    b->OnNetworkDespawn();
    b->object_ = nullptr;
  }
  if (destroy && !object.sceneObject_) engine::Destroy(object.gameObject());
}

// Built per receiver, because variables readable by the owner alone are left out for others.
// Behaviour and variable are named by index, so a skipped one shifts nothing: with variables 0 and
// 1 of behaviour 0 and variable 1 owner-read, the owner gets (0,0) and (0,1), another client just
// (0,0). Each index travels in one byte and must stay below 256.
Spawn NetworkManager::SpawnMessageOf(const NetworkObject& object, std::uint32_t forClient) const {
  Spawn s;
  s.networkId = object.networkId_;
  s.templateName = object.sceneObject_ ? PathOf(object.gameObject()) : object.templateName_;
  s.owner = object.owner_;
  s.playerObject = object.playerObject_;
  s.destroyWithScene = object.destroyWithScene_;
  s.position = object.transform().Position();
  s.scale = object.transform().LocalScale();
  for (std::size_t b = 0; b < object.behaviours_.size(); ++b) {
    const auto& variables = object.behaviours_[b]->variables_;
    for (std::size_t v = 0; v < variables.size(); ++v) {
      if (variables[v]->Readers() == ReadPermission::Owner && forClient != object.owner_) continue;
      WireWriter w;
      variables[v]->WriteValue(w);
      s.variables.push_back({static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(v), w.Take()});
    }
  }
  return s;
}

void NetworkManager::SpawnPlayerFor(std::uint32_t clientId) {
  // Having no player template is allowed: the match then runs without player objects.
  if (playerTemplate_.empty()) return;
  auto factory = spawnables_.find(playerTemplate_);
  if (factory == spawnables_.end()) {
    engine::Log::Error("the player template '{}' is not registered as spawnable", playerTemplate_);
    return;
  }
  engine::GameObject* made = factory->second(engine::SceneManager::Of(app_).Active());
  NetworkObject* object = made != nullptr ? made->GetComponent<NetworkObject>() : nullptr;
  if (object == nullptr) {
    engine::Log::Error("the player template '{}' made no networked object", playerTemplate_);
    // A product without a NetworkObject could never be spawned or despawned, so it is destroyed
    // here.
    if (made != nullptr) engine::Destroy(*made);
    return;
  }
  // Set before SpawnObject, which checks this name against the registered templates and sends it
  // to clients to build from.
  object->templateName_ = playerTemplate_;
  SpawnObject(*object, clientId, true, true);
}

void NetworkManager::SpawnSceneObjects() {
  // Objects the scene placed go live with the match, on the host as on every client.
  std::vector<NetworkObject*> found;
  // Collected first and spawned afterwards, so that an OnNetworkSpawn that creates or moves
  // objects does not disturb the walk through the scenes.
  engine::SceneManager::Of(app_).ForEachScene([&found](engine::Scene& scene) {
    for (NetworkObject* o : scene.FindObjectsOfType<NetworkObject>(true)) {
      // An empty template name tells a placed object from one built for spawning.
      if (!o->spawned_ && o->templateName_.empty()) found.push_back(o);
    }
  });
  for (NetworkObject* o : found) {
    // The path travels in the template name field of the spawn message and shares its length
    // limit.
    if (PathOf(o->gameObject()).size() > kTemplateNameMaxLength) {
      engine::Log::Error("'{}' is placed too deep in the scene to be networked", o->gameObject().Name());
      continue;
    }
    // Must come before SpawnObject, which would otherwise demand a registered template.
    o->sceneObject_ = true;
    SpawnObject(*o, 0, false, true);
  }
}

// Null for an unknown id, and also when the entry is still listed but its ref gives no object.
NetworkObject* NetworkManager::SpawnedObject(std::uint32_t networkId) const {
  auto found = objects_.find(networkId);
  return found != objects_.end() ? found->second.Get() : nullptr;
}

std::vector<NetworkObject*> NetworkManager::SpawnedObjects() const {
  std::vector<NetworkObject*> out;
  for (const auto& [id, ref] : objects_) {
    // Entries whose object is gone are left out, so the result can be shorter than objects_.
    if (NetworkObject* o = ref.Get()) out.push_back(o);
  }
  return out;
}

NetworkObject* NetworkManager::PlayerObjectOf(std::uint32_t clientId) const {
  for (const auto& [id, ref] : objects_) {
    NetworkObject* o = ref.Get();
    if (o != nullptr && o->playerObject_ && o->owner_ == clientId) return o;
  }
  return nullptr;
}

// ---- Calls

void NetworkManager::SendRpc(NetworkBehaviour& behaviour, std::uint32_t id, const Bytes& payload) {
  const NetworkBehaviour::Rpc* rpc = behaviour.FindRpc(id);
  NetworkObject* object = behaviour.object_;
  if (rpc == nullptr) {
    engine::Log::Error("{}: no call with id {} is declared", behaviour.TypeName(), id);
    return;
  }
  if (object == nullptr || !object->spawned_) {
    engine::Log::Warning("{}: {} on an object that is not spawned does nothing", behaviour.TypeName(), rpc->name);
    return;
  }
  // This applies to the host too: for an object owned by client 2, the host with id 0 is refused a
  // call that requires ownership.
  if (rpc->target == RpcTarget::Host && rpc->requireOwnership && object->owner_ != localClientId_) {
    engine::Log::Error("{}: only the owner of '{}' may call {}", behaviour.TypeName(), object->gameObject().Name(),
                       rpc->name);
    return;
  }
  // The receiver finds the behaviour by its place in behaviours_, so both sides must collect them
  // in the same order.
  auto index = std::find(object->behaviours_.begin(), object->behaviours_.end(), &behaviour);
  Call call{object->networkId_, static_cast<std::uint8_t>(index - object->behaviours_.begin()), id, payload};
  if (IsHost()) {
    // The host runs its own call directly, with itself as sender, before clients are told.
    rpc->run(payload, RpcParams{0});
    if (rpc->target == RpcTarget::Everyone) SendToClients(Channel::Reliable, call);
    return;
  }
  // A client does not run the body here, not even for a call to everyone: its own copy runs when
  // the host sends the call back.
  SendTo(0, Channel::Reliable, call);
}

// False means the message does not fit and earns the sender a strike; true means it was handled or
// refused for ownership.
bool NetworkManager::RunCall(NetworkObject& object, const Call& call, std::uint32_t sender) {
  if (call.behaviour >= object.behaviours_.size()) return false;
  NetworkBehaviour& behaviour = *object.behaviours_[call.behaviour];
  const NetworkBehaviour::Rpc* rpc = behaviour.FindRpc(call.callId);
  if (rpc == nullptr) return false;
  if (IsHost()) {
    if (rpc->target == RpcTarget::Host && rpc->requireOwnership && object.owner_ != sender) {
      engine::Log::Error("{}: client {} is not the owner of '{}' and may not call {}; dropped", behaviour.TypeName(),
                         sender, object.gameObject().Name(), rpc->name);
      return true;  // well formed, only refused
    }
    // Run before it is passed on, so a payload that does not decode never reaches the other
    // clients. The one who called is among the receivers.
    if (!rpc->run(call.payload, RpcParams{sender})) return false;
    if (rpc->target == RpcTarget::Everyone) SendToClients(Channel::Reliable, call);
    return true;
  }
  // A call meant for the host has no business on a client.
  if (rpc->target != RpcTarget::Everyone) return false;
  // The sender is given as 0, the host, whoever made the call first.
  return rpc->run(call.payload, RpcParams{0});
}

// ---- Receiving

void NetworkManager::OnFrameStart(engine::Application&) {
  if (!transport_.IsRunning()) return;
  events_.clear();
  transport_.Poll(events_);
  for (const EnetTransport::Event& event : events_) {
    // A handled event can end the session, for example when a client loses its host; what is left
    // of the batch then belongs to a finished match and is dropped.
    if (!IsListening()) break;
    Handle(event);
  }
}

void NetworkManager::Handle(const EnetTransport::Event& event) {
  switch (event.type) {
    case EnetTransport::Event::Type::Connected:
      OnPeerConnected(event.peer);
      return;
    case EnetTransport::Event::Type::Disconnected:
      OnPeerDisconnected(event.peer);
      return;
    case EnetTransport::Event::Type::Received:
      break;
  }
  std::optional<Message> message = Decode(event.data);
  if (!message) {
    Reject(event.peer, "it does not decode");
    return;
  }
  const bool sequenced = std::holds_alternative<Transforms>(*message);
  // Poses must come on the sequenced channel and everything else must not. A Transforms message on
  // the reliable one gives true against false and is rejected.
  if (sequenced != (event.channel == Channel::Sequenced)) {
    Reject(event.peer, "it came on the wrong channel");
    return;
  }
  if (IsHost()) {
    HandleOnHost(event.peer, *message);
  } else {
    HandleOnClient(*message);
  }
}

void NetworkManager::HandleOnHost(std::uint32_t peer, Message& message) {
  // A client may send just two kinds, calls and variables; any other kind falls through to the
  // strike at the end.
  if (auto* call = std::get_if<Call>(&message)) {
    NetworkObject* object = SpawnedObject(call->networkId);
    if (object == nullptr || !RunCall(*object, *call, peer)) Reject(peer, "the call fits no object");
    return;
  }
  if (auto* variables = std::get_if<Variables>(&message)) {
    NetworkObject* object = SpawnedObject(variables->networkId);
    if (object == nullptr || !ApplyVariables(*object, variables->entries, true, peer)) {
      Reject(peer, "the variables fit no object");
    }
    return;
  }
  Reject(peer, "a client may not send it");
}

void NetworkManager::HandleOnClient(Message& message) {
  std::visit(
      [this](auto& m) {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, Welcome>) {
          // A second welcome would change this client's id in mid-match and upset every ownership
          // check.
          if (welcomed_) return Reject(0, "a second welcome");
          welcomed_ = true;
          localClientId_ = m.clientId;
          // A client knows of the host and itself; it is not told about other clients.
          clients_ = {0, m.clientId};
          OnClientConnected.Raise(m.clientId);
        } else if constexpr (std::is_same_v<M, Spawn>) {
          ClientSpawn(m);
        } else if constexpr (std::is_same_v<M, Despawn>) {
          NetworkObject* object = SpawnedObject(m.networkId);
          if (object == nullptr) return Reject(0, "despawn of an unknown object");
          // Asks for destruction, but DespawnObject still keeps an object the scene placed.
          DespawnObject(*object, true);
        } else if constexpr (std::is_same_v<M, Variables>) {
          NetworkObject* object = SpawnedObject(m.networkId);
          // The writer argument matters on the host alone; a client takes whatever the host sends.
          if (object == nullptr || !ApplyVariables(*object, m.entries, true, 0)) {
            Reject(0, "the variables fit no object");
          }
        } else if constexpr (std::is_same_v<M, Call>) {
          NetworkObject* object = SpawnedObject(m.networkId);
          if (object == nullptr || !RunCall(*object, m, 0)) Reject(0, "the call fits no object");
        } else if constexpr (std::is_same_v<M, Transforms>) {
          for (const TransformEntry& e : m.entries) {
            NetworkObject* object = SpawnedObject(e.networkId);
            NetworkTransform* t = object != nullptr ? object->GetComponent<NetworkTransform>() : nullptr;
            // An object despawned while its last snapshot was on the way is no fault.
            if (t != nullptr) t->AddSnapshot(m.tick, e.position, e.scale);
          }
        }
      },
      message);
}

void NetworkManager::ClientSpawn(Spawn& spawn) {
  if (!welcomed_) return Reject(0, "a spawn before the welcome");
  // Replacing the entry would leave the first object spawned but unreachable by id.
  if (SpawnedObject(spawn.networkId) != nullptr) return Reject(0, "a spawn of a live object");
  engine::SceneManager& scenes = engine::SceneManager::Of(app_);
  NetworkObject* object = nullptr;
  const bool sceneObject = spawn.templateName[0] == static_cast<char>(kSceneObjectFlagInName);
  if (sceneObject) {
    // Drops the leading mark, so "/Root/Child" is looked up as "Root/Child".
    const std::string path = spawn.templateName.substr(1);
    engine::GameObject* found = scenes.Active().Find(path);
    // A scene object may have been moved to the persistent scene, so that is searched second.
    if (found == nullptr) found = scenes.Persistent().Find(path);
    object = found != nullptr ? found->GetComponent<NetworkObject>() : nullptr;
    if (object == nullptr || object->spawned_) {
      engine::Log::Error("the host's scene object '{}' is not in this scene", path);
      return;
    }
  } else {
    auto factory = spawnables_.find(spawn.templateName);
    if (factory == spawnables_.end()) {
      // Content this client lacks is logged, not counted as a strike, since the message itself was
      // well formed.
      engine::Log::Error("the host spawned '{}', which this game cannot build", spawn.templateName);
      return;
    }
    engine::GameObject* made = factory->second(scenes.Active());
    object = made != nullptr ? made->GetComponent<NetworkObject>() : nullptr;
    if (object == nullptr) {
      engine::Log::Error("template '{}' made no networked object", spawn.templateName);
      if (made != nullptr) engine::Destroy(*made);
      return;
    }
    object->templateName_ = spawn.templateName;
    // Only a built object takes the pose from the message; a scene object keeps the one its own
    // scene gave it.
    object->transform().SetPosition(spawn.position);
    object->transform().SetLocalScale(spawn.scale);
  }
  object->sceneObject_ = sceneObject;
  object->networkId_ = spawn.networkId;
  object->owner_ = spawn.owner;
  object->playerObject_ = spawn.playerObject;
  object->destroyWithScene_ = spawn.destroyWithScene;
  // Needed before the variables are applied, because their entries index into the collected
  // behaviours.
  object->CollectBehaviours();
  // Values go in before the object is live, so OnNetworkSpawn already sees the host's state. On
  // failure the object was never listed or attached, so there is no despawn callback to run.
  if (!ApplyVariables(*object, spawn.variables, false, 0)) {
    Reject(0, "the spawn's variables do not fit its template");
    if (!sceneObject) engine::Destroy(object->gameObject());
    return;
  }
  object->spawned_ = true;
  objects_[spawn.networkId] = engine::Ref<NetworkObject>(object);
  if (!spawn.destroyWithScene && !sceneObject && object->gameObject().ParentObject() == nullptr) {
    scenes.DontDestroyOnLoad(object->gameObject());
  }
  for (NetworkBehaviour* b : object->behaviours_) b->object_ = object;
  for (NetworkBehaviour* b : object->behaviours_) b->OnNetworkSpawn();
}

// Stops with false at the first entry that does not fit; entries before it stay applied. On the
// host, writer is the client that sent them.
bool NetworkManager::ApplyVariables(NetworkObject& object, const std::vector<VariableEntry>& entries, bool notify,
                                    std::uint32_t writer) {
  for (const VariableEntry& e : entries) {
    if (e.behaviour >= object.behaviours_.size()) return false;
    const auto& variables = object.behaviours_[e.behaviour]->variables_;
    if (e.variable >= variables.size()) return false;
    NetworkVariableBase& variable = *variables[e.variable];
    if (IsHost()) {
      // From a client: only the owner, only what the owner may write.
      if (variable.Writers() != WritePermission::Owner || object.owner_ != writer) {
        engine::Log::Warning("client {} may not write variable {} of '{}'; ignored", writer, e.variable,
                             object.gameObject().Name());
        continue;
      }
      if (!variable.ReadValue(e.value, notify)) return false;
      // Sent on to every client at the next tick.
      WireWriter w;
      // The value is encoded again and must match the received bytes exactly; a payload that reads
      // but has another form makes the whole message count against the sender.
      variable.WriteValue(w);
      variable.ClearDirty();
      if (!(w.bytes() == e.value)) return false;
      // Goes out right here, not with Tick, and the client that wrote the value receives it as
      // well.
      SendToClients(Channel::Reliable, Variables{object.networkId_, {e}});
      continue;
    }
    if (!variable.ReadValue(e.value, notify)) return false;
    // Keeps a value that came from the host from being sent back to it by this client's next Tick.
    variable.ClearDirty();
  }
  return true;
}

void NetworkManager::OnPeerConnected(std::uint32_t peer) {
  if (!IsHost()) return;  // a client's link is up; it waits for its welcome
  // Must come before SpawnPlayerFor, whose spawn is refused for an owner not in this list.
  clients_.push_back(peer);
  // Goes first because a client rejects any spawn that arrives before its welcome.
  SendTo(peer, Channel::Reliable, Welcome{peer});
  for (const auto& [id, ref] : objects_) {
    if (NetworkObject* o = ref.Get()) SendTo(peer, Channel::Reliable, SpawnMessageOf(*o, peer));
  }
  engine::Log::Info("client {} connected", peer);
  // The player is made after the loop above, so the newcomer gets its spawn once, through
  // SpawnObject, along with every other client.
  SpawnPlayerFor(peer);
  OnClientConnected.Raise(peer);
}

void NetworkManager::OnPeerDisconnected(std::uint32_t peer) {
  if (!IsHost()) {
    const std::uint32_t self = localClientId_;
    engine::Log::Info("the link to the host is closed");
    // Link and objects are torn down before the event is raised, so listeners find the session
    // already ended.
    transport_.Stop(true);
    EndLocally();
    OnClientDisconnected.Raise(self);
    return;
  }
  auto found = std::find(clients_.begin(), clients_.end(), peer);
  if (found == clients_.end()) return;
  // Taken off the list first, so the despawns below are not sent to the peer that left.
  clients_.erase(found);
  strikes_.erase(peer);
  engine::Log::Info("client {} disconnected", peer);
  while (NetworkObject* player = PlayerObjectOf(peer)) DespawnObject(*player, true);
  // What else it owned stays in the game, the host's now.
  for (auto& [id, ref] : objects_) {
    if (ref && ref->owner_ == peer) ref->owner_ = 0;
  }
  OnClientDisconnected.Raise(peer);
}

// Counts one dropped message in the total and against its peer. On a client the peer is 0, the
// host, so a host that keeps misbehaving is cut off too.
void NetworkManager::Reject(std::uint32_t peer, std::string_view why) {
  ++malformed_;
  const int strikes = ++strikes_[peer];
  engine::Log::Warning("dropped a message from peer {}: {}", peer, why);
  // Compared for equality, so Disconnect is called once even if more bad messages come in before
  // the link is reported closed.
  if (strikes == kMalformedLimit) {
    engine::Log::Error("peer {} keeps sending what does not decode; disconnecting it", peer);
    transport_.Disconnect(peer);
  }
}

// ---- Sending

void NetworkManager::SendTo(std::uint32_t client, Channel channel, const Message& message) {
  transport_.Send(client, channel, Encode(message));
}

void NetworkManager::SendToClients(Channel channel, const Message& message) {
  // Encoded once and the same bytes used for each client, so nothing in the message may depend on
  // who receives it.
  const Bytes bytes = Encode(message);
  for (std::uint32_t client : clients_) {
    if (client != 0) transport_.Send(client, channel, bytes);
  }
}

void NetworkManager::OnFrameEnd(engine::Application& app) {
  if (!IsListening()) return;
  // Unscaled time keeps the ticks coming when game time is slowed or paused.
  tickClock_ += app.time().unscaledDeltaTime;
  const double step = 1.0 / tickRate_;
  // The small tolerance keeps rounding in the summed frame times from delaying a tick by a whole
  // frame.
  if (tickClock_ + 1e-9 < step) return;
  // A long frame sends once: the newest values are all a late tick needs.
  tickClock_ = tickClock_ >= 2 * step ? 0.0 : tickClock_ - step;
  Tick();
}

// Sends each changed variable once with its newest value, however often it was written since the
// last tick. A client runs the first half only.
void NetworkManager::Tick() {
  ++tick_;
  for (auto& [id, ref] : objects_) {
    NetworkObject* object = ref.Get();
    if (object == nullptr) continue;
    // Per reader: owner-read variables go to their owner alone.
    std::vector<VariableEntry> everyone;
    std::vector<VariableEntry> ownerOnly;
    for (std::size_t b = 0; b < object->behaviours_.size(); ++b) {
      const auto& variables = object->behaviours_[b]->variables_;
      for (std::size_t v = 0; v < variables.size(); ++v) {
        NetworkVariableBase& variable = *variables[v];
        if (!variable.IsDirty()) continue;
        // Cleared before the permission check, so a change this client may not send is dropped and
        // not tried again at each tick.
        variable.ClearDirty();
        if (!IsHost() && (variable.Writers() != WritePermission::Owner || object->owner_ != localClientId_)) {
          continue;
        }
        WireWriter w;
        variable.WriteValue(w);
        VariableEntry entry{static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(v), w.Take()};
        (variable.Readers() == ReadPermission::Owner ? ownerOnly : everyone).push_back(std::move(entry));
      }
    }
    if (!IsHost()) {
      if (!everyone.empty() || !ownerOnly.empty()) {
        // The host is the sole receiver and may read everything, so both lists travel in one
        // message.
        everyone.insert(everyone.end(), ownerOnly.begin(), ownerOnly.end());
        SendTo(0, Channel::Reliable, Variables{id, std::move(everyone)});
      }
      continue;
    }
    for (std::uint32_t client : clients_) {
      if (client == 0) continue;
      // Copied per client, since the owner's list differs. With A for everyone and B for owner 2,
      // client 2 gets A and B and client 3 gets A; with B alone, client 3 gets no message.
      std::vector<VariableEntry> entries = everyone;
      if (client == object->owner_) entries.insert(entries.end(), ownerOnly.begin(), ownerOnly.end());
      if (!entries.empty()) SendTo(client, Channel::Reliable, Variables{id, std::move(entries)});
    }
  }
  // The host itself is one entry, so fewer than two means nobody is there to receive poses. Dirty
  // flags were still cleared above; a later joiner gets current values with its spawns.
  if (!IsHost() || clients_.size() < 2) return;
  Transforms snapshot{tick_, {}};
  for (auto& [id, ref] : objects_) {
    NetworkObject* object = ref.Get();
    NetworkTransform* t = object != nullptr ? object->GetComponent<NetworkTransform>() : nullptr;
    if (t == nullptr) continue;
    TransformEntry entry{id, object->transform().Position(), std::nullopt};
    // Without syncScale the entry carries no scale.
    if (t->syncScale) entry.scale = object->transform().LocalScale();
    snapshot.entries.push_back(entry);
    // Full batches go out at once and share the same tick number. If the limit were 3, seven poses
    // would go as 3, 3 and 1, and six would leave nothing for the send after the loop.
    if (snapshot.entries.size() == kTransformsPerMessage) {
      SendToClients(Channel::Sequenced, snapshot);
      snapshot.entries.clear();
    }
  }
  if (!snapshot.entries.empty()) SendToClients(Channel::Sequenced, snapshot);
}

// Lets the component registry know the two networked types; the manager is not among them because
// it is a system that Of adds to the application.
void RegisterNetComponents(engine::ComponentRegistry& registry) {
  registry.Register<NetworkObject>();
  registry.Register<NetworkTransform>();
}

}  // namespace net
