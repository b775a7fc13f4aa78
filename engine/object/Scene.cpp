/*
 * Owns the objects of a scene and drives their components from waking to destruction. Attaching,
 * activating and finishing a construction batch all lead to SyncComponent(), which runs Awake and
 * OnEnable and queues Start. RunPendingStarts() has to come before the update passes, since those
 * skip components that have not started. Destroy() only marks and queues; ProcessDestroyQueue()
 * runs the final hooks and frees the memory. Removed entries leave null slots in objects_ and
 * behaviours_ until Compact(), so loops by index stay valid.
 */
#include "engine/object/Scene.h"

#include <algorithm>

#include "engine/log/Log.h"
#include "engine/loop/Application.h"

namespace engine {

namespace {
// Once Destroy is called, an object's components hear nothing more than their OnDisable and
// OnDestroy.
bool Listens(const Component* c) {
  return c != nullptr && c->IsEnabledForHooks() && !c->IsPendingDestroy() && !c->gameObject().IsPendingDestroy();
}
// Start comes before the first update of any kind.
bool Runs(const Component* c) { return Listens(c) && c->IsStarted(); }

// Process-wide, so that two games in one process never share an identity either.
std::atomic<uint64_t> nextSceneId{1};
}  // namespace

Scene::Scene(Application& app, std::string name, int buildIndex)
    : app_(&app),
      id_(nextSceneId.fetch_add(1, std::memory_order_relaxed)),
      name_(std::move(name)),
      buildIndex_(buildIndex) {}

// Torn down here, while the members are still alive, because the hooks may call back into the
// scene.
Scene::~Scene() { DestroyAllImmediate(); }

// A parent decides the scene: the call is passed on to the parent's scene when that is another
// one.
GameObject& Scene::CreateObject(std::string name, Transform* parent) {
  Scene& home = parent != nullptr ? parent->gameObject().scene() : *this;
  if (&home != this) return home.CreateObject(std::move(name), parent);
  // make_unique cannot reach the private constructor; Scene can, as a friend.
  auto owned = std::unique_ptr<GameObject>(new GameObject(*this, std::move(name)));
  GameObject& object = *owned;
  objects_.push_back(std::move(owned));
  Touch();
  if (parent != nullptr) {
    object.transform_->parent_ = parent;
    parent->children_.push_back(object.transform_);
  }
  object.activeInHierarchy_ = parent == nullptr || parent->gameObject().ActiveInHierarchy();
  // Remembered so that the end of the batch can wake its components.
  if (constructing_ > 0) constructed_.emplace_back(object);
  return object;
}

std::vector<GameObject*> Scene::RootObjects() const {
  std::vector<GameObject*> roots;
  for (const auto& o : objects_) {
    if (o && o->transform().Parent() == nullptr) roots.push_back(o.get());
  }
  return roots;
}

std::size_t Scene::ObjectCount() const {
  return static_cast<std::size_t>(std::count_if(objects_.begin(), objects_.end(), [](const auto& o) { return o != nullptr; }));
}

// For "A/B/C" the root name is "A" and "B/C" is searched below it. Roots may share a name, so a
// failed search goes on to the next one.
GameObject* Scene::Find(std::string_view path) const {
  std::size_t slash = path.find('/');
  std::string_view rootName = path.substr(0, slash);
  std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  for (GameObject* root : RootObjects()) {
    if (root->Name() != rootName) continue;
    if (Transform* t = root->transform().Find(rest)) return &t->gameObject();
  }
  return nullptr;
}

Scene::ConstructionBatch::ConstructionBatch(Scene& scene) : scene_(scene) { ++scene_.constructing_; }

Scene::ConstructionBatch::~ConstructionBatch() {
  // Batches nest by counting, so only the end of the outermost one wakes anything.
  if (--scene_.constructing_ > 0) return;
  // Wake in creation order; the list may grow if an Awake builds more objects.
  std::vector<Ref<GameObject>> built;
  // Swapped out so that a batch opened by an Awake fills a fresh list while this one is being
  // walked.
  built.swap(scene_.constructed_);
  for (auto& ref : built) {
    GameObject* object = ref.Get();
    if (object == nullptr) continue;
    Scene& home = object->scene();  // an Awake may have moved it
    // Indexed with the size read afresh, because an Awake may add components and move the vector's
    // storage.
    for (std::size_t i = 0; i < object->components_.size(); ++i) home.SyncComponent(*object->components_[i]);
  }
}

// Transforms stay out of behaviours_, so they get no updates or broadcasts. The order of
// registration is the order of updates.
void Scene::Register(Component& component) {
  if (dynamic_cast<Transform*>(&component) != nullptr) return;
  behaviours_.push_back(&component);
}

void Scene::RefreshActivation(GameObject& root) {
  GameObject* parent = root.ParentObject();
  RefreshSubtree(root, parent == nullptr || parent->ActiveInHierarchy());
}

// The flag is stored before any hook runs, so hooks read the new state. Routines end before
// OnDisable.
void Scene::RefreshSubtree(GameObject& object, bool parentActive) {
  object.activeInHierarchy_ = parentActive && object.activeSelf_;
  Touch();
  if (!object.activeInHierarchy_) StopRoutinesOf(object);
  for (std::size_t i = 0; i < object.components_.size(); ++i) SyncComponent(*object.components_[i]);
  // A hook may reparent children; walk a copy and read the parent's state afresh.
  std::vector<Transform*> children = object.transform_->children_;
  for (Transform* child : children) {
    if (child->parent_ == object.transform_) RefreshSubtree(child->gameObject(), object.activeInHierarchy_);
  }
}

// Compares the state a component should have with the hooks it has received and calls only what is
// missing, so repeated calls do no harm. Awake needs just an active object: a disabled component
// is awoken but gets no OnEnable until it is enabled.
void Scene::SyncComponent(Component& c) {
  GameObject& object = *c.gameObject_;
  Scene& home = object.scene();
  if (home.constructing_ > 0 || c.pendingDestroy_) return;
  if (object.activeInHierarchy_ && !c.awoken_) {
    // Set before the call, so a SetEnabled() inside Awake that leads back here does not run Awake
    // again.
    c.awoken_ = true;
    c.Awake();
  }
  // Awake may have switched things off again, so decide only now.
  bool want = object.activeInHierarchy_ && c.enabled_ && c.awoken_ && !c.pendingDestroy_;
  if (want && !c.enableCalled_) {
    c.enableCalled_ = true;
    c.OnEnable();
    // Start runs once in a lifetime. startQueued_ keeps a component that is switched off and on
    // before its Start from being queued twice.
    if (!c.started_ && !c.startQueued_ && dynamic_cast<Transform*>(&c) == nullptr) {
      c.startQueued_ = true;
      home.pendingStarts_.emplace_back(c);
    }
  } else if (!want && c.enableCalled_) {
    c.enableCalled_ = false;
    c.OnDisable();
  }
}

void Scene::StopRoutinesOf(GameObject& object) {
  for (auto& c : object.components_) app_->Routines().StopAll(*c);
}

void Scene::RunPendingStarts() {
  // The size is read on each step, so components enabled by a Start get their own Start in the
  // same pass.
  for (std::size_t i = 0; i < pendingStarts_.size(); ++i) {
    Component* c = pendingStarts_[i].Get();
    if (c == nullptr) continue;
    // Cleared even when Start is skipped below; otherwise a component disabled in the meantime
    // could not be queued by its next OnEnable.
    c->startQueued_ = false;
    if (c->started_ || !c->enableCalled_ || c->pendingDestroy_) continue;
    c->started_ = true;
    c->Start();
  }
  pendingStarts_.clear();
}

void Scene::RunFixedUpdate() {
  // Fixed at the beginning, so components registered during the pass wait for the next one.
  std::size_t n = behaviours_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = behaviours_[i];
    if (Runs(c)) c->FixedUpdate();
  }
}

void Scene::RunUpdate() {
  std::size_t n = behaviours_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = behaviours_[i];
    if (Runs(c)) c->Update();
  }
}

void Scene::RunLateUpdate() {
  std::size_t n = behaviours_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = behaviours_[i];
    if (Runs(c)) c->LateUpdate();
  }
}

// Asks for Listens() rather than Runs(), so enabled components hear a broadcast even before their
// Start.
void Scene::Broadcast(const std::function<void(Component&)>& hook) {
  std::size_t n = behaviours_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = behaviours_[i];
    if (Listens(c)) hook(*c);
  }
}

void Scene::Destroy(GameObject& object, float delaySeconds) {
  if (&object.scene() != this) {
    object.scene().Destroy(object, delaySeconds);
    return;
  }
  // Nothing is marked yet: the object runs normally until it is due. At time 10 with a delay of 2
  // it is due at 12.
  if (delaySeconds > 0.0f) {
    timedDestroys_.push_back({Ref<GameObject>(object), app_->time().time + delaySeconds});
    return;
  }
  if (object.pendingDestroy_) return;
  // The whole subtree is marked, but only its root is queued, since DestroyNow() collects the
  // children itself.
  MarkPending(object);
  destroyQueue_.emplace_back(object);
}

void Scene::Destroy(Component& component) {
  if (dynamic_cast<Transform*>(&component) != nullptr) {
    Log::Error("Destroying the Transform of '{}' is not allowed; destroy the object instead", component.gameObject().Name());
    return;
  }
  if (component.pendingDestroy_) return;
  component.pendingDestroy_ = true;
  Touch();
  componentDestroyQueue_.emplace_back(component);
}

// Sets the flags of objects only; those of their components follow in RunTeardownHooks().
void Scene::MarkPending(GameObject& object) {
  object.pendingDestroy_ = true;
  Touch();
  for (Transform* child : object.transform_->children_) MarkPending(child->gameObject());
}

// A parent is listed before its children, which is also the order their teardown hooks run in.
void Scene::CollectSubtree(GameObject& root, std::vector<GameObject*>& out) const {
  out.push_back(&root);
  for (Transform* child : root.transform_->children_) CollectSubtree(child->gameObject(), out);
}

void Scene::ProcessDestroyQueue(double now) {
  // After an erase the next entry slides into place i, so i advances only when an entry is kept.
  for (std::size_t i = 0; i < timedDestroys_.size();) {
    if (!timedDestroys_[i].object) {
      timedDestroys_.erase(timedDestroys_.begin() + static_cast<std::ptrdiff_t>(i));
    } else if (timedDestroys_[i].at <= now + 1e-9) {
      GameObject* o = timedDestroys_[i].object.Get();
      // The entry goes first, so the object is not handled again on the next step. Destroy() then
      // finds its present scene, should it have moved.
      timedDestroys_.erase(timedDestroys_.begin() + static_cast<std::ptrdiff_t>(i));
      Destroy(*o);
    } else {
      ++i;
    }
  }
  // OnDisable/OnDestroy hooks may destroy more; keep going until nothing is left.
  while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
    std::vector<Ref<Component>> components;
    // Hooks queue into the emptied member while this list is walked, and the outer loop picks
    // those up.
    components.swap(componentDestroyQueue_);
    for (auto& ref : components) {
      if (Component* c = ref.Get()) DestroyComponentNow(*c);
    }
    std::vector<Ref<GameObject>> objects;
    objects.swap(destroyQueue_);
    for (auto& ref : objects) {
      if (GameObject* o = ref.Get()) DestroyNow(*o);
    }
  }
  if (dirty_) Compact();
}

// Destroys c itself: erasing its owning pointer frees it, so c must not be used after that. The
// list is searched only after the hooks, which may have changed it.
void Scene::DestroyComponentNow(Component& c) {
  app_->Routines().StopAll(c);
  if (c.enableCalled_) {
    c.enableCalled_ = false;
    c.OnDisable();
  }
  // A component that never woke gets no OnDestroy.
  if (c.awoken_) c.OnDestroy();
  std::replace(behaviours_.begin(), behaviours_.end(), &c, static_cast<Component*>(nullptr));
  auto& list = c.gameObject_->components_;
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &c; });
  if (it != list.end()) list.erase(it);
  Touch();
  dirty_ = true;
}

void Scene::RunTeardownHooks(const std::vector<GameObject*>& objects) {
  // Routines end first, then every OnDisable, then every OnDestroy, so no hook sees a neighbour
  // half torn down. Indexed: a hook may add components.
  Touch();
  for (GameObject* o : objects) {
    o->pendingDestroy_ = true;
    for (auto& c : o->components_) app_->Routines().StopAll(*c);
  }
  for (GameObject* o : objects) {
    for (std::size_t i = 0; i < o->components_.size(); ++i) {
      Component& c = *o->components_[i];
      if (c.enableCalled_) {
        c.enableCalled_ = false;
        c.OnDisable();
      }
    }
  }
  for (GameObject* o : objects) {
    for (std::size_t i = 0; i < o->components_.size(); ++i) {
      Component& c = *o->components_[i];
      // From here on GetComponent() passes this component over, while neighbours whose turn has
      // not come can still be found.
      c.pendingDestroy_ = true;
      Touch();
      if (c.awoken_) c.OnDestroy();
    }
  }
}

void Scene::DestroyNow(GameObject& root) {
  std::vector<GameObject*> subtree;
  CollectSubtree(root, subtree);
  RunTeardownHooks(subtree);
  // Hooks may have added children; whatever hangs below the root now goes with it.
  subtree.clear();
  CollectSubtree(root, subtree);
  // A surviving parent must not keep a pointer to a freed child.
  root.transform_->DetachFromParent();
  for (GameObject* o : subtree) {
    for (auto& c : o->components_) {
      // Stopped once more, because an OnDisable may have started a routine after the first stop.
      app_->Routines().StopAll(*c);
      std::replace(behaviours_.begin(), behaviours_.end(), c.get(), static_cast<Component*>(nullptr));
    }
  }
  for (GameObject* o : subtree) {
    auto it = std::find_if(objects_.begin(), objects_.end(), [&](const auto& p) { return p.get() == o; });
    // Frees the object with its components and leaves a null slot for Compact().
    if (it != objects_.end()) it->reset();
  }
  Touch();
  dirty_ = true;
}

// Takes down every object at once, without the queues. Lists of pointers and refs are emptied
// before the objects are freed.
void Scene::DestroyAllImmediate() {
  std::vector<GameObject*> all;
  for (const auto& o : objects_) {
    if (o) all.push_back(o.get());
  }
  RunTeardownHooks(all);
  // Anything an OnDestroy created is torn down with the rest, without hooks.
  for (const auto& o : objects_) {
    if (o) {
      for (auto& c : o->components_) app_->Routines().StopAll(*c);
    }
  }
  behaviours_.clear();
  pendingStarts_.clear();
  destroyQueue_.clear();
  componentDestroyQueue_.clear();
  timedDestroys_.clear();
  std::vector<std::unique_ptr<GameObject>> doomed;
  // objects_ is already empty while destructors run, so a look at the scene from one finds no
  // half-destroyed object.
  doomed.swap(objects_);
  Touch();
  doomed.clear();
}

// Moves ownership and registration of a whole subtree without running any hooks. Moved components
// go to the end of the target's update order.
void Scene::MoveSubtree(GameObject& root, Scene& target) {
  std::vector<GameObject*> subtree;
  CollectSubtree(root, subtree);
  for (GameObject* o : subtree) {
    auto it = std::find_if(objects_.begin(), objects_.end(), [&](const auto& p) { return p.get() == o; });
    if (it == objects_.end()) continue;
    target.objects_.push_back(std::move(*it));
    o->scene_ = &target;
    Touch();
    target.Touch();
    for (auto& c : o->components_) {
      auto b = std::find(behaviours_.begin(), behaviours_.end(), c.get());
      // Not found for a Transform, which was never registered.
      if (b != behaviours_.end()) {
        *b = nullptr;
        target.behaviours_.push_back(c.get());
      }
      // The old scene's entry stays behind; started_ keeps the second queue from calling Start
      // again.
      if (c->startQueued_) target.pendingStarts_.emplace_back(*c);
    }
  }
  dirty_ = true;
}

// Closes the gaps and keeps the order: [A, null, B] becomes [A, B]. Indexes shift, so it must not
// run during a pass over these lists.
void Scene::Compact() {
  objects_.erase(std::remove(objects_.begin(), objects_.end(), nullptr), objects_.end());
  Touch();
  behaviours_.erase(std::remove(behaviours_.begin(), behaviours_.end(), nullptr), behaviours_.end());
  dirty_ = false;
}

// Asks the object for its scene at the time of the call, so callers need not know it.
void Destroy(GameObject& object, float delaySeconds) { object.scene().Destroy(object, delaySeconds); }

void Destroy(Component& component) { component.gameObject().scene().Destroy(component); }

}  // namespace engine
