#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/loop/FrameSystem.h"
#include "engine/math/Vector2.h"
#include "engine/object/Ref.h"
#include "engine/physics/Collision2D.h"
#include "engine/physics/LayerMask.h"

class b2Body;
class b2World;

namespace engine {

class Application;
class Collider2D;
class PhysicsSystem;
class Rigidbody2D;
class Scene;

// The Box2D world of one scene. Objects in different scenes (the loaded one and the one that
// survives loads) never touch. Gravity is zero by default: the table is seen from above.
//
// A step: bodies are brought up to date with their components and Transforms (teleports,
// rebuilt shapes, MovePosition velocities), Box2D steps (split into equal parts when something
// would move more than Box2D's 2 units per part), poses are written back to the Transforms,
// and only then are the contacts of the step delivered. Handlers therefore run outside Box2D
// and may create, move, disable and destroy objects freely.
//
// Contacts are delivered per pair of colliders, once per change: a pair that starts touching
// gets OnCollisionEnter2D (or OnTriggerEnter2D when either side is a trigger) on both sides,
// and a trigger pair that stops gets OnTriggerExit2D, however often Box2D reported it within
// the step and however many of a collider's pieces (edge segments) touch. A pair that meets
// and parts within one step hears both; one that parts and meets again within a step (a shape
// rebuilt while touching) hears nothing. Each side's message goes to every active, enabled
// component of the collider's object, and of its body's object when the body sits on a parent.
//
// An object that has been destroyed (Destroy called) leaves the simulation at the next step,
// hears nothing more and is heard of no more: its partners get no exit for it. A collider that
// is disabled, or whose object is deactivated, ends its contacts too, and the partners still in
// the game hear the exit.
class PhysicsWorld {
 public:
  PhysicsWorld(PhysicsSystem& system, Scene& scene);
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // The scene is only there while the world is current; its identity outlives it.
  Scene& scene() const { return *scene_; }
  uint64_t SceneId() const { return sceneId_; }

  Vector2 Gravity() const;
  void SetGravity(Vector2 gravity);

  // One fixed step of `dt` seconds. The PhysicsSystem calls it; tests and tools may too.
  void Step(float dt);
  // Brings bodies and shapes up to date with Transforms and components without stepping.
  // Every step and query does this first.
  void SyncTransforms();

  std::optional<RaycastHit2D> Raycast(Vector2 origin, Vector2 direction, float distance, uint32_t layerMask);
  Collider2D* OverlapPoint(Vector2 point, uint32_t layerMask);

  // Box2D bodies, the static ones of lone colliders included.
  int BodyCount() const;
  // How many parts the last step was split into.
  int LastSubsteps() const { return lastSubsteps_; }

 private:
  friend class Collider2D;
  friend class PhysicsSystem;
  friend class Rigidbody2D;
  class Listener;
  class Filter;

  struct ContactEvent {
    Ref<Collider2D> a;
    Ref<Collider2D> b;
    uint64_t idA = 0;
    uint64_t idB = 0;
    bool begin = false;
    bool trigger = false;
    std::vector<ContactPoint2D> points;  // normals from a towards b
    Vector2 velocityA;
    Vector2 velocityB;
  };
  using PairKey = std::pair<uint64_t, uint64_t>;

  b2World& Box2D() { return *world_; }
  void Register(Rigidbody2D& body);
  void Unregister(Rigidbody2D& body);
  void Register(Collider2D& collider);
  void Unregister(Collider2D& collider);
  // Drops the pair states of a collider that is going away.
  void ForgetPairs(uint64_t colliderId);
  void Record(ContactEvent event);
  int Substeps(float dt) const;
  void Deliver();
  void DeliverEnter(const ContactEvent& e, Collider2D& self, Collider2D& other, bool selfIsA);
  void DeliverExit(Collider2D& self, Collider2D& other);

  // Whether a member belongs here is decided by the identity, never by comparing addresses:
  // a reloaded scene may be built where the old one lived.
  bool Holds(const Scene& scene) const;

  PhysicsSystem* system_;
  Scene* scene_;
  uint64_t sceneId_;
  std::unique_ptr<Listener> listener_;
  std::unique_ptr<Filter> filter_;
  std::unique_ptr<b2World> world_;
  uint64_t layersVersion_ = 0;
  std::vector<Rigidbody2D*> bodies_;  // registration order, for repeatable runs
  std::vector<Collider2D*> colliders_;
  std::vector<ContactEvent> events_;
  std::map<PairKey, int> touching_;  // Box2D contacts per pair of colliders
  int lastSubsteps_ = 0;
  bool stepping_ = false;
};

// Steps the worlds once per fixed step, right after every component's FixedUpdate: the
// surviving scene's world, then the active scene's. The application gets it the first time
// something needs it: PhysicsSystem::Get(app) adds it then, and every body and collider calls
// that when it wakes. Systems run in the order added, so a program whose own systems might
// build the first body from one of their hooks should call Get at start-up.
//
// The collision matrix comes from settings.json's "physics" member, read when the system is
// created; it also gives LayerMask its names.
class PhysicsSystem final : public FrameSystem {
 public:
  explicit PhysicsSystem(Application& app);
  ~PhysicsSystem() override;

  static PhysicsSystem& Get(Application& app);

  Application& app() const { return *app_; }

  // The scene's world, made on first use. Worlds are keyed by Scene::Id, so a reloaded scene
  // starts with a world of its own; a gone scene's world is dropped at the end of the frame.
  PhysicsWorld& WorldFor(Scene& scene);
  PhysicsWorld* FindWorld(const Scene& scene) const;
  PhysicsWorld* FindWorld(uint64_t sceneId) const;

  const LayerMatrix& Layers() const { return layers_; }
  // Replaces the matrix (and LayerMask's names); existing contacts are filtered again.
  void SetLayers(LayerMatrix layers);
  void SetLayerCollision(int a, int b, bool collide);

  int VelocityIterations() const { return velocityIterations_; }
  int PositionIterations() const { return positionIterations_; }
  void SetIterations(int velocity, int position);

  // Moves members whose object changed scenes into that scene's world, then syncs every world.
  void SyncTransforms();

  void OnFixedStep(Application& app) override;
  void OnFrameEnd(Application& app) override;

 private:
  friend class PhysicsWorld;

  bool IsCurrent(const PhysicsWorld& world) const;
  void MigrateMembers();

  Application* app_;
  LayerMatrix layers_;
  uint64_t layersVersion_ = 1;
  int velocityIterations_ = 8;
  int positionIterations_ = 3;
  std::vector<std::unique_ptr<PhysicsWorld>> worlds_;
};

}  // namespace engine
