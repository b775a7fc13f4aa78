#pragma once

#include <string>
#include <string_view>

#include "engine/object/Object.h"
#include "engine/object/Ref.h"
#include "engine/routine/Routine.h"

namespace engine {

class Application;
class Collider2D;
class GameObject;
class Reflector;
class Scene;
class Transform;
struct Collision2D;
struct Time;

// A behaviour attached to a GameObject. The engine calls the hooks below; a component overrides
// only what it needs. Hooks run on the main thread and may create, activate or destroy objects.
class Component : public Object {
 public:
  ~Component() override;

  GameObject& gameObject() const { return *gameObject_; }
  Transform& transform() const;
  Scene& scene() const;
  Application& app() const;
  const Time& time() const;

  // The registered type name; data and logs refer to components by it.
  virtual std::string_view TypeName() const = 0;
  // A small number for the object's own class, the same for every object of that class: the
  // component lookups key what they learn about a class by it.
  int ConcreteTypeIndex() const { return typeIndex_ >= 0 ? typeIndex_ : AssignTypeIndex(); }

  // Authored fields and button handlers, declared once per type.
  virtual void Reflect(Reflector& r);

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool IsActiveAndEnabled() const;
  bool IsAwake() const { return awoken_; }
  bool IsStarted() const { return started_; }
  bool IsPendingDestroy() const { return pendingDestroy_; }
  // OnEnable has run and OnDisable has not since.
  bool IsEnabledForHooks() const { return enableCalled_; }

  // Timed routines run while the object is active and end with it (deactivation included).
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(RoutineHandle handle);
  void StopAllRoutines();

  template <class T>
  T* GetComponent() const;

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void FixedUpdate() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnCollisionEnter2D(const Collision2D& /*collision*/) {}
  virtual void OnTriggerEnter2D(Collider2D& /*other*/) {}
  virtual void OnTriggerExit2D(Collider2D& /*other*/) {}
  virtual void OnApplicationFocus(bool /*focused*/) {}
  virtual void OnApplicationQuit() {}

 protected:
  Component() = default;

 private:
  friend class GameObject;
  friend class Scene;

  int AssignTypeIndex() const;

  GameObject* gameObject_ = nullptr;
  mutable int typeIndex_ = -1;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enableCalled_ = false;  // OnEnable ran and OnDisable has not yet
  bool pendingDestroy_ = false;
  bool startQueued_ = false;
};

// Gives a component type its registered name without repeating it by hand in every class.
#define ENGINE_COMPONENT(Type)                                  \
 public:                                                        \
  static constexpr std::string_view kTypeName = #Type;          \
  std::string_view TypeName() const override { return kTypeName; }

}  // namespace engine

#include "engine/object/GameObject.h"

namespace engine {
template <class T>
T* Component::GetComponent() const {
  return gameObject_->GetComponent<T>();
}
}  // namespace engine
