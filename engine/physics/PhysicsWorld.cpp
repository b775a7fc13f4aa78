#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/assets/Resources.h"
#include "engine/log/Log.h"
#include "engine/loop/Application.h"
#include "engine/object/Scene.h"
#include "engine/object/SceneManager.h"
#include "engine/physics/Box2DBridge.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"

namespace engine {

using namespace physics_detail;

namespace {

// Box2D clamps a body's travel per step to b2_maxTranslation (and its turn to b2_maxRotation);
// a step is split so that nothing comes near either. The cap keeps a runaway body from
// costing unbounded time.
constexpr float kTravelPerPart = 0.9f * b2_maxTranslation;
constexpr float kTurnPerPart = 0.9f * b2_maxRotation;
constexpr int kMaxParts = 8;

// Everything a side hears goes to its collider's object and, when the body sits on a parent,
// to the body's object too.
template <class F>
void Notify(GameObject& object, const F& call) {
  std::size_t n = object.ComponentCount();
  for (std::size_t i = 0; i < n && i < object.ComponentCount(); ++i) {
    Component& c = object.ComponentAt(i);
    if (object.IsPendingDestroy()) return;
    if (c.IsEnabledForHooks() && !c.IsPendingDestroy()) call(c);
  }
}

template <class F>
void NotifySide(Collider2D& self, const F& call) {
  Ref<Rigidbody2D> body = self.AttachedRigidbody();
  GameObject& object = self.gameObject();
  Notify(object, call);
  if (Rigidbody2D* rb = body.Get(); rb != nullptr && &rb->gameObject() != &object) Notify(rb->gameObject(), call);
}

bool Gone(const Collider2D& c) { return c.IsPendingDestroy() || c.gameObject().IsPendingDestroy(); }

bool Finite(Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

}  // namespace

// Box2D reports contacts from inside its step, where nothing may be changed; the listener only
// writes them down.
class PhysicsWorld::Listener final : public b2ContactListener {
 public:
  explicit Listener(PhysicsWorld& world) : world_(world) {}

  void BeginContact(b2Contact* contact) override { Capture(contact, true); }
  void EndContact(b2Contact* contact) override { Capture(contact, false); }

 private:
  void Capture(b2Contact* contact, bool begin) {
    b2Fixture* fa = contact->GetFixtureA();
    b2Fixture* fb = contact->GetFixtureB();
    Collider2D* a = ColliderOf(fa);
    Collider2D* b = ColliderOf(fb);
    if (a == nullptr || b == nullptr) return;
    ContactEvent e;
    e.a = a;
    e.b = b;
    e.idA = a->InstanceId();
    e.idB = b->InstanceId();
    e.begin = begin;
    e.trigger = fa->IsSensor() || fb->IsSensor();
    if (begin && !e.trigger) {
      b2WorldManifold manifold;
      contact->GetWorldManifold(&manifold);
      int count = contact->GetManifold()->pointCount;
      for (int i = 0; i < count; ++i) {
        e.points.push_back({FromB2(manifold.points[i]), FromB2(manifold.normal), manifold.separations[i]});
      }
      b2Vec2 at = count > 0 ? manifold.points[0] : fa->GetBody()->GetWorldCenter();
      e.velocityA = FromB2(fa->GetBody()->GetLinearVelocityFromWorldPoint(at));
      e.velocityB = FromB2(fb->GetBody()->GetLinearVelocityFromWorldPoint(at));
    }
    world_.Record(std::move(e));
  }

  PhysicsWorld& world_;
};

// Applies the layer matrix. Box2D's own b2Filter has 16 category bits; our layers need 32.
class PhysicsWorld::Filter final : public b2ContactFilter {
 public:
  explicit Filter(const PhysicsSystem& system) : system_(system) {}

  bool ShouldCollide(b2Fixture* fa, b2Fixture* fb) override {
    const Collider2D* a = ColliderOf(fa);
    const Collider2D* b = ColliderOf(fb);
    if (a == nullptr || b == nullptr) return true;
    return system_.Layers().Collides(a->builtLayer_, b->builtLayer_);
  }

 private:
  const PhysicsSystem& system_;
};

PhysicsWorld::PhysicsWorld(PhysicsSystem& system, Scene& scene)
    : system_(&system),
      scene_(&scene),
      sceneId_(scene.Id()),
      listener_(std::make_unique<Listener>(*this)),
      filter_(std::make_unique<Filter>(system)),
      world_(std::make_unique<b2World>(b2Vec2(0.0f, 0.0f))),
      layersVersion_(system.layersVersion_) {
  world_->SetContactListener(listener_.get());
  world_->SetContactFilter(filter_.get());
  // Forces are cleared once per fixed step, not per part of a split step.
  world_->SetAutoClearForces(false);
}

PhysicsWorld::~PhysicsWorld() {
  // Normally empty by now; anything still registered forgets the bodies that go with Box2D.
  for (Rigidbody2D* rb : bodies_) {
    rb->body_ = nullptr;
    rb->colliders_.clear();
    rb->world_ = nullptr;
  }
  for (Collider2D* c : colliders_) {
    c->fixtures_.clear();
    c->body_ = nullptr;
    c->ownBody_ = nullptr;
    c->rigidbody_ = nullptr;
    c->world_ = nullptr;
  }
  world_.reset();
}

Vector2 PhysicsWorld::Gravity() const { return FromB2(world_->GetGravity()); }

void PhysicsWorld::SetGravity(Vector2 gravity) {
  world_->SetGravity(ToB2(gravity));
  for (b2Body* b = world_->GetBodyList(); b != nullptr; b = b->GetNext()) b->SetAwake(true);
}

int PhysicsWorld::BodyCount() const { return world_->GetBodyCount(); }

bool PhysicsWorld::Holds(const Scene& scene) const { return scene.Id() == sceneId_; }

void PhysicsWorld::Register(Rigidbody2D& body) { bodies_.push_back(&body); }

void PhysicsWorld::Unregister(Rigidbody2D& body) {
  bodies_.erase(std::remove(bodies_.begin(), bodies_.end(), &body), bodies_.end());
}

void PhysicsWorld::Register(Collider2D& collider) { colliders_.push_back(&collider); }

void PhysicsWorld::Unregister(Collider2D& collider) {
  colliders_.erase(std::remove(colliders_.begin(), colliders_.end(), &collider), colliders_.end());
}

void PhysicsWorld::ForgetPairs(uint64_t colliderId) {
  std::erase_if(touching_,
                [&](const auto& entry) { return entry.first.first == colliderId || entry.first.second == colliderId; });
}

void PhysicsWorld::Record(ContactEvent event) { events_.push_back(std::move(event)); }

void PhysicsWorld::SyncTransforms() {
  if (stepping_) return;
  if (layersVersion_ != system_->layersVersion_) {
    layersVersion_ = system_->layersVersion_;
    for (Collider2D* c : colliders_) {
      for (b2Fixture* f : c->fixtures_) f->Refilter();
    }
  }
  // Bodies first: colliders ride on them. Members whose object has just changed scenes wait
  // for the system to move them.
  for (std::size_t i = 0; i < bodies_.size(); ++i) {
    if (Holds(bodies_[i]->scene())) bodies_[i]->SyncBeforeStep();
  }
  for (std::size_t i = 0; i < colliders_.size(); ++i) {
    if (Holds(colliders_[i]->scene())) colliders_[i]->SyncBeforeStep();
  }
}

int PhysicsWorld::Substeps(float dt) const {
  float travel = 0.0f;
  float turn = 0.0f;
  for (const Rigidbody2D* rb : bodies_) {
    const b2Body* b = rb->body_;
    if (b == nullptr || !b->IsEnabled() || !b->IsAwake() || b->GetType() == b2_staticBody) continue;
    travel = std::max(travel, b->GetLinearVelocity().Length() * dt);
    turn = std::max(turn, std::fabs(b->GetAngularVelocity()) * dt);
  }
  float parts = std::max(std::ceil(travel / kTravelPerPart), std::ceil(turn / kTurnPerPart));
  if (!(parts >= 1.0f)) return 1;
  return parts >= static_cast<float>(kMaxParts) ? kMaxParts : static_cast<int>(parts);
}

void PhysicsWorld::Step(float dt) {
  if (!(dt > 0.0f) || stepping_) return;
  SyncTransforms();
  for (Rigidbody2D* rb : bodies_) {
    if (Holds(rb->scene())) rb->BeginMove(dt);
  }
  int parts = Substeps(dt);
  lastSubsteps_ = parts;
  float h = dt / static_cast<float>(parts);
  stepping_ = true;
  for (int i = 0; i < parts; ++i) world_->Step(h, system_->velocityIterations_, system_->positionIterations_);
  world_->ClearForces();
  stepping_ = false;
  for (Rigidbody2D* rb : bodies_) rb->EndMove();
  for (Rigidbody2D* rb : bodies_) {
    if (Holds(rb->scene())) rb->WriteBack();
  }
  Deliver();
}

void PhysicsWorld::Deliver() {
  // Handlers may change shapes, which reports more contacts; those wait for the next batch.
  std::vector<ContactEvent> events;
  events.swap(events_);

  // Box2D reports per fixture pair and may report a pair more than once in a step (a collider
  // of several edges, a shape rebuilt while touching). Per pair of colliders, the batch is
  // reduced to what changed: started touching, stopped, or both within the step.
  struct Change {
    PairKey key;
    int before = 0;
    int count = 0;
    bool up = false;  // went from apart to touching during the batch
    bool dead = false;
    std::size_t firstBegin = 0;
    std::size_t last = 0;
  };
  std::vector<Change> changes;
  std::map<PairKey, std::size_t> slot;
  for (std::size_t i = 0; i < events.size(); ++i) {
    const ContactEvent& e = events[i];
    PairKey key = std::minmax(e.idA, e.idB);
    auto [it, added] = slot.try_emplace(key, changes.size());
    if (added) {
      Change change;
      change.key = key;
      if (auto known = touching_.find(key); known != touching_.end()) change.before = known->second;
      change.count = change.before;
      changes.push_back(change);
    }
    Change& change = changes[it->second];
    change.last = i;
    if (e.a.Get() == nullptr || e.b.Get() == nullptr) {
      change.dead = true;  // a collider was destroyed: the pair is forgotten, nobody hears of it
      continue;
    }
    if (e.begin) {
      if (change.count++ == 0 && !change.up) {
        change.up = true;
        change.firstBegin = i;
      }
    } else if (change.count > 0) {
      --change.count;
    }
  }
  for (const Change& change : changes) {
    if (change.dead || change.count <= 0) {
      touching_.erase(change.key);
    } else {
      touching_[change.key] = change.count;
    }
  }
  for (const Change& change : changes) {
    if (change.dead) continue;
    bool enter = change.before == 0 && change.up;
    bool exit = change.count == 0 && (change.before > 0 || change.up);
    // Destruction waits for the frame's end, so both colliders outlive the handlers; those
    // that called Destroy are skipped by the Gone checks.
    if (enter) {
      const ContactEvent& e = events[change.firstBegin];
      DeliverEnter(e, *e.a.Get(), *e.b.Get(), true);
      DeliverEnter(e, *e.b.Get(), *e.a.Get(), false);
    }
    const ContactEvent& e = events[change.last];
    if (exit && e.trigger) {
      DeliverExit(*e.a.Get(), *e.b.Get());
      DeliverExit(*e.b.Get(), *e.a.Get());
    }
  }
}

void PhysicsWorld::DeliverEnter(const ContactEvent& e, Collider2D& self, Collider2D& other, bool selfIsA) {
  if (Gone(self) || Gone(other)) return;
  if (e.trigger) {
    NotifySide(self, [&](Component& c) {
      if (!Gone(other)) c.OnTriggerEnter2D(other);
    });
    return;
  }
  Collision2D collision;
  collision.collider = &other;
  collision.otherCollider = &self;
  collision.gameObject = &other.gameObject();
  collision.rigidbody = other.AttachedRigidbody();
  collision.otherRigidbody = self.AttachedRigidbody();
  collision.contacts.reserve(e.points.size());
  for (const ContactPoint2D& p : e.points) {
    collision.contacts.push_back({p.point, selfIsA ? -p.normal : p.normal, p.separation});
  }
  collision.relativeVelocity = selfIsA ? e.velocityB - e.velocityA : e.velocityA - e.velocityB;
  NotifySide(self, [&](Component& c) {
    if (!Gone(other)) c.OnCollisionEnter2D(collision);
  });
}

void PhysicsWorld::DeliverExit(Collider2D& self, Collider2D& other) {
  if (Gone(self) || Gone(other)) return;
  NotifySide(self, [&](Component& c) {
    if (!Gone(other)) c.OnTriggerExit2D(other);
  });
}

std::optional<RaycastHit2D> PhysicsWorld::Raycast(Vector2 origin, Vector2 direction, float distance,
                                                  uint32_t layerMask) {
  if (stepping_) return std::nullopt;
  float length = direction.Magnitude();
  if (!(length > 1e-6f) || !(distance > 0.0f) || !Finite(origin)) return std::nullopt;
  SyncTransforms();
  float reach = std::min(distance, Physics2D::kMaxRayLength);
  Vector2 end = origin + direction / length * reach;

  // Box2D's ray cast applies no filter: the mask and triggers are dealt with here. Returning
  // the fraction clips the ray, so the last report kept is the nearest.
  struct Nearest final : b2RayCastCallback {
    uint32_t mask = 0;
    Collider2D* collider = nullptr;
    b2Vec2 point{0.0f, 0.0f};
    b2Vec2 normal{0.0f, 0.0f};
    float fraction = 1.0f;
    float ReportFixture(b2Fixture* fixture, const b2Vec2& p, const b2Vec2& n, float f) override {
      Collider2D* c = ColliderOf(fixture);
      if (c == nullptr || fixture->IsSensor() || (mask & LayerMask::Bit(c->builtLayer_)) == 0 || Gone(*c)) return -1.0f;
      collider = c;
      point = p;
      normal = n;
      fraction = f;
      return f;
    }
  } nearest;
  nearest.mask = layerMask;
  world_->RayCast(&nearest, ToB2(origin), ToB2(end));
  if (nearest.collider == nullptr) return std::nullopt;
  RaycastHit2D hit;
  hit.collider = nearest.collider;
  hit.rigidbody = nearest.collider->AttachedRigidbody();
  hit.point = FromB2(nearest.point);
  hit.normal = FromB2(nearest.normal);
  hit.fraction = nearest.fraction;
  hit.distance = nearest.fraction * reach;
  return hit;
}

Collider2D* PhysicsWorld::OverlapPoint(Vector2 point, uint32_t layerMask) {
  if (stepping_ || !Finite(point)) return nullptr;
  SyncTransforms();
  struct Inside final : b2QueryCallback {
    uint32_t mask = 0;
    b2Vec2 point{0.0f, 0.0f};
    Collider2D* found = nullptr;
    bool ReportFixture(b2Fixture* fixture) override {
      Collider2D* c = ColliderOf(fixture);
      if (c == nullptr || (mask & LayerMask::Bit(c->builtLayer_)) == 0 || Gone(*c)) return true;
      // The tree's order is Box2D's business; the oldest collider wins so the answer is stable.
      if (fixture->TestPoint(point) && (found == nullptr || c->InstanceId() < found->InstanceId())) found = c;
      return true;
    }
  } inside;
  inside.mask = layerMask;
  inside.point = ToB2(point);
  b2AABB box;
  box.lowerBound = inside.point - b2Vec2(b2_linearSlop, b2_linearSlop);
  box.upperBound = inside.point + b2Vec2(b2_linearSlop, b2_linearSlop);
  world_->QueryAABB(&inside, box);
  return inside.found;
}

// ---------------------------------------------------------------------------------------------

PhysicsSystem::PhysicsSystem(Application& app) : app_(&app) {
  Resources& assets = Resources::Of(app);
  if (assets.Exists("settings")) {
    std::shared_ptr<const nlohmann::json> settings = assets.LoadJson("settings");
    if (settings != nullptr && settings->is_object()) {
      if (auto physics = settings->find("physics"); physics != settings->end()) {
        layers_ = LayerMatrix::FromJson(*physics, "settings.json");
      }
    }
  }
}

PhysicsSystem::~PhysicsSystem() = default;

PhysicsSystem& PhysicsSystem::Get(Application& app) {
  if (PhysicsSystem* existing = app.GetSystem<PhysicsSystem>()) return *existing;
  return app.AddSystem(std::make_unique<PhysicsSystem>(app));
}

PhysicsWorld* PhysicsSystem::FindWorld(uint64_t sceneId) const {
  for (const auto& w : worlds_) {
    if (w->sceneId_ == sceneId) return w.get();
  }
  return nullptr;
}

PhysicsWorld* PhysicsSystem::FindWorld(const Scene& scene) const { return FindWorld(scene.Id()); }

PhysicsWorld& PhysicsSystem::WorldFor(Scene& scene) {
  if (PhysicsWorld* found = FindWorld(scene)) return *found;
  worlds_.push_back(std::make_unique<PhysicsWorld>(*this, scene));
  return *worlds_.back();
}

void PhysicsSystem::SetLayers(LayerMatrix layers) {
  layers_ = std::move(layers);
  ++layersVersion_;
}

void PhysicsSystem::SetLayerCollision(int a, int b, bool collide) {
  layers_.SetCollides(a, b, collide);
  ++layersVersion_;
}

void PhysicsSystem::SetIterations(int velocity, int position) {
  velocityIterations_ = std::max(1, velocity);
  positionIterations_ = std::max(1, position);
}

bool PhysicsSystem::IsCurrent(const PhysicsWorld& world) const {
  SceneManager& scenes = SceneManager::Of(*app_);
  return world.Holds(scenes.Persistent()) || world.Holds(scenes.Active());
}

void PhysicsSystem::MigrateMembers() {
  std::vector<Rigidbody2D*> bodies;
  std::vector<Collider2D*> colliders;
  for (const auto& w : worlds_) {
    for (Rigidbody2D* rb : w->bodies_) {
      if (!w->Holds(rb->scene())) bodies.push_back(rb);
    }
    for (Collider2D* c : w->colliders_) {
      if (!w->Holds(c->scene())) colliders.push_back(c);
    }
  }
  for (Rigidbody2D* rb : bodies) rb->MoveToWorld(WorldFor(rb->scene()));
  for (Collider2D* c : colliders) c->MoveToWorld(WorldFor(c->scene()));
}

void PhysicsSystem::SyncTransforms() {
  MigrateMembers();
  for (const auto& w : worlds_) {
    if (IsCurrent(*w)) w->SyncTransforms();
  }
}

void PhysicsSystem::OnFixedStep(Application& app) {
  float dt = app.time().fixedDeltaTime;
  MigrateMembers();
  SceneManager::Of(app).ForEachScene([&](Scene& scene) {
    if (PhysicsWorld* world = FindWorld(scene)) world->Step(dt);
  });
}

void PhysicsSystem::OnFrameEnd(Application& /*app*/) {
  // After the frame's loads: worlds of scenes that are gone go too, once nothing is left in them
  // (a member that changed scenes moves out at the next step).
  std::erase_if(worlds_,
                [this](const auto& w) { return !IsCurrent(*w) && w->bodies_.empty() && w->colliders_.empty(); });
}

}  // namespace engine
