/*
 * Holds a scene object's identity, its activity flags and its components, and looks components up
 * by type. Adding one moves its ownership into components_ and then lets the scene wake it. The
 * lookups walk that list in order of attachment, and the hierarchy versions repeat the walk over
 * children or parents. A component marked for destruction is passed over by the typed lookups even
 * though it still sits in the list.
 */
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/object/ComponentCast.h"
#include "engine/object/Object.h"
#include "engine/object/Ref.h"

namespace engine {

class Component;
class Scene;
class Transform;

// A node of the scene: a name, tag, layer, active flag, a Transform and components. Objects are
// created through their Scene (or Instantiate) and owned by it.
class GameObject final : public Object {
 public:
  ~GameObject() override;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& Tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  int Layer() const { return layer_; }
  void SetLayer(int layer) { layer_ = layer; }

  bool ActiveSelf() const { return activeSelf_; }
  // The scene works this out from activeSelf_ and the parent's state and stores it, so reading it
  // walks no hierarchy. An object with ActiveSelf() true is still inactive here under an inactive
  // parent.
  bool ActiveInHierarchy() const { return activeInHierarchy_; }
  // Runs OnEnable/OnDisable on every component of the subtree whose state changes.
  void SetActive(bool active);
  bool IsPendingDestroy() const { return pendingDestroy_; }

  Transform& transform() const { return *transform_; }
  Scene& scene() const { return *scene_; }

  // The reference is taken before ownership moves away. Awake and OnEnable can run inside
  // Attach(), so values set on the returned component come too late for them.
  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *owned;
    Attach(std::move(owned));
    return ref;
  }
  // Adds an already constructed component (the registry builds components by type name).
  Component& AddComponent(std::unique_ptr<Component> component);

  // The first match in attachment order wins, and null means there is none. T may also be an
  // interface that does not derive from Component.
  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_) {
      if (auto* t = ComponentCast<T>(c.get()); t != nullptr && !IsGone(*c)) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    AppendComponents(out);
    return out;
  }
  // Adds to what out already holds, so one vector can gather from several objects.
  template <class T>
  void AppendComponents(std::vector<T*>& out) const {
    for (const auto& c : components_) {
      if (auto* t = ComponentCast<T>(c.get()); t != nullptr && !IsGone(*c)) out.push_back(t);
    }
  }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;

  // The hierarchy seen from the object, for code that does not need the Transform itself.
  GameObject* ParentObject() const;
  std::size_t ChildCount() const;
  GameObject& ChildObject(std::size_t i) const;

  std::size_t ComponentCount() const { return components_.size(); }
  // The index is not checked, and components waiting for destruction are counted too.
  Component& ComponentAt(std::size_t i) const { return *components_[i]; }

 private:
  friend class Scene;
  friend class Component;
  friend class Transform;

  GameObject(Scene& scene, std::string name);
  void Attach(std::unique_ptr<Component> component);
  static bool IsGone(const Component& c);

  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool pendingDestroy_ = false;
  Scene* scene_;
  // Points into components_, which owns the Transform.
  Transform* transform_ = nullptr;
  std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace engine

namespace engine {

// Depth first, the object itself before its children. Unless inactive ones are included, an
// inactive child ends the search of its whole branch.
template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return nullptr;
  if (T* own = GetComponent<T>()) return own;
  for (std::size_t i = 0; i < ChildCount(); ++i) {
    if (T* found = ChildObject(i).template GetComponentInChildren<T>(includeInactive)) return found;
  }
  return nullptr;
}

// Starts at the object itself and climbs to the root without looking at activity.
template <class T>
T* GameObject::GetComponentInParent() const {
  for (const GameObject* o = this; o != nullptr; o = o->ParentObject()) {
    if (T* found = o->template GetComponent<T>()) return found;
  }
  return nullptr;
}

}  // namespace engine
