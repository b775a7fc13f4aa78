/*
 * Builds an object around its Transform, attaches components and passes activation changes on to
 * the scene. The hierarchy queries are answered by the Transform, which holds the parent and child
 * links.
 */
#include "engine/object/GameObject.h"

#include "engine/log/Log.h"
#include "engine/object/Component.h"
#include "engine/object/Scene.h"
#include "engine/object/Transform.h"

namespace engine {

// The Transform goes in directly as component 0, without Attach(), so it is neither registered nor
// synced here.
GameObject::GameObject(Scene& scene, std::string name) : name_(std::move(name)), scene_(&scene) {
  auto transform = std::make_unique<Transform>();
  transform->gameObject_ = this;
  transform_ = transform.get();
  components_.push_back(std::move(transform));
}

GameObject::~GameObject() = default;

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  scene_->RefreshActivation(*this);
}

Component& GameObject::AddComponent(std::unique_ptr<Component> component) {
  Component& ref = *component;
  Attach(std::move(component));
  return ref;
}

// The back pointer is set first because the scene reads it. Awake and OnEnable may already have
// run when this returns.
void GameObject::Attach(std::unique_ptr<Component> component) {
  Component& c = *component;
  c.gameObject_ = this;
  components_.push_back(std::move(component));
  scene_->Touch();
  scene_->Register(c);
  scene_->SyncComponent(c);
}

bool GameObject::IsGone(const Component& c) { return c.pendingDestroy_; }

GameObject* GameObject::ParentObject() const {
  Transform* parent = transform_->Parent();
  return parent != nullptr ? &parent->gameObject() : nullptr;
}

std::size_t GameObject::ChildCount() const { return transform_->ChildCount(); }

GameObject& GameObject::ChildObject(std::size_t i) const { return transform_->Child(i).gameObject(); }

}  // namespace engine
