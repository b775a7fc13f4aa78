#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/loop/TypeSlot.h"
#include "engine/object/Component.h"
#include "engine/object/GameObject.h"
#include "engine/object/Ref.h"
#include "engine/object/Transform.h"

namespace engine {

class Application;
class SceneManager;

// Owns the objects of one loaded scene and runs their hooks in the frame's phases. Components
// are called in creation order.
class Scene {
 public:
  Scene(Application& app, std::string name, int buildIndex);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& Name() const { return name_; }
  int BuildIndex() const { return buildIndex_; }
  // Which scene this is, never repeated by another scene of the process. A reload repeats the
  // name, the build index and often the address; this tells the new scene from the old.
  uint64_t Id() const { return id_; }
  Application& app() const { return *app_; }

  // A new active object at the root, or under `parent` (which then decides its scene).
  GameObject& CreateObject(std::string name, Transform* parent = nullptr);

  std::vector<GameObject*> RootObjects() const;
  std::size_t ObjectCount() const;
  // The object at a "/"-separated path of names from a root object, or nullptr.
  GameObject* Find(std::string_view path) const;

  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    for (const auto& o : objects_) {
      if (!o || o->IsPendingDestroy() || (!includeInactive && !o->ActiveInHierarchy())) continue;
      if (T* found = o->GetComponent<T>()) return found;
    }
    return nullptr;
  }
  // Counts the changes to the scene's objects, components, hierarchy and activation: what was
  // found in it stays right while this stays the same.
  uint64_t StructureVersion() const { return structure_; }

  // Kept per type until the scene's objects, components or activation next change: most
  // frames ask for the same few types many times and change nothing.
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<Found>& kept = found_[includeInactive ? 1 : 0];
    auto slot = static_cast<std::size_t>(TypeSlot<T>());
    if (slot >= kept.size()) kept.resize(slot + 1);
    Found& found = kept[slot];
    std::vector<T*> out;
    if (found.structure == structure_) {
      out.reserve(found.items.size());
      for (void* item : found.items) out.push_back(static_cast<T*>(item));
      return out;
    }
    for (const auto& o : objects_) {
      if (!o || o->IsPendingDestroy() || (!includeInactive && !o->ActiveInHierarchy())) continue;
      o->AppendComponents(out);
    }
    found.items.assign(out.begin(), out.end());
    found.structure = structure_;
    return out;
  }

  // While a batch is open, created objects and components get no hooks; when the outermost batch
  // closes, every object built in it is woken in creation order. Scene loads and Instantiate
  // use this so that references between the new objects are in place before any Awake runs.
  class ConstructionBatch {
   public:
    explicit ConstructionBatch(Scene& scene);
    ~ConstructionBatch();
    ConstructionBatch(const ConstructionBatch&) = delete;
    ConstructionBatch& operator=(const ConstructionBatch&) = delete;

   private:
    Scene& scene_;
  };
  bool IsConstructing() const { return constructing_ > 0; }

  // Frame phases, driven by the application.
  void RunPendingStarts();
  void RunFixedUpdate();
  void RunUpdate();
  void RunLateUpdate();
  void Broadcast(const std::function<void(Component&)>& hook);
  // Ends the frame's destructions (deferred and timed), children included.
  void ProcessDestroyQueue(double now);
  // Unloading: every object, OnDisable for all, then OnDestroy for all.
  void DestroyAllImmediate();

  void Destroy(GameObject& object, float delaySeconds = 0.0f);
  void Destroy(Component& component);

 private:
  friend class GameObject;
  friend class Transform;
  friend class SceneManager;
  friend class Component;

  void Register(Component& component);
  void RefreshActivation(GameObject& root);
  void RefreshSubtree(GameObject& object, bool parentActive);
  void SyncComponent(Component& component);
  void StopRoutinesOf(GameObject& object);
  void MarkPending(GameObject& object);
  void DestroyNow(GameObject& root);
  void RunTeardownHooks(const std::vector<GameObject*>& objects);
  void DestroyComponentNow(Component& component);
  // Moves a root object and its subtree (ownership and hook order) into `target`.
  void MoveSubtree(GameObject& root, Scene& target);
  void CollectSubtree(GameObject& root, std::vector<GameObject*>& out) const;
  void Compact();
  // Everything that changes what FindObjectsOfType finds calls this.
  void Touch() { ++structure_; }

  Application* app_;
  uint64_t id_;
  std::string name_;
  int buildIndex_;
  std::vector<std::unique_ptr<GameObject>> objects_;  // creation order; null once destroyed
  std::vector<Component*> behaviours_;                // creation order; null once destroyed
  std::vector<Ref<Component>> pendingStarts_;
  std::vector<Ref<GameObject>> destroyQueue_;
  std::vector<Ref<Component>> componentDestroyQueue_;
  struct TimedDestroy {
    Ref<GameObject> object;
    double at;
  };
  std::vector<TimedDestroy> timedDestroys_;
  std::vector<Ref<GameObject>> constructed_;
  int constructing_ = 0;
  bool dirty_ = false;
  struct Found {
    uint64_t structure = UINT64_MAX;
    std::vector<void*> items;
  };
  // By type slot, for active objects only and for all.
  mutable std::vector<Found> found_[2];
  uint64_t structure_ = 0;
};

// Deferred to the end of the frame; the object still reads as present until then.
void Destroy(GameObject& object, float delaySeconds = 0.0f);
void Destroy(Component& component);

}  // namespace engine
