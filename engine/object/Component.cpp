/*
 * Connects a component to its object, its scene and the application, and numbers the concrete
 * classes. The accessors go through gameObject_, so they work only once the component is attached.
 * Enabling is passed on to the scene, which decides which hooks to run, and routines are handed to
 * the application's scheduler.
 */
#include "engine/object/Component.h"

#include <mutex>
#include <typeinfo>
#include <unordered_map>

#include "engine/log/Log.h"
#include "engine/loop/Application.h"
#include "engine/object/Scene.h"
#include "engine/object/Transform.h"

namespace engine {

Component::~Component() = default;

// The map's size before insertion is the next free number: 0 for the first class, 1 for the
// second. typeid sees the dynamic type, so a call from a base constructor would store the wrong
// class for good.
int Component::AssignTypeIndex() const {
  static std::mutex mutex;
  static std::unordered_map<const std::type_info*, int> indices;
  std::lock_guard<std::mutex> lock(mutex);
  auto [it, fresh] = indices.try_emplace(&typeid(*this), static_cast<int>(indices.size()));
  typeIndex_ = it->second;
  return typeIndex_;
}

Transform& Component::transform() const { return gameObject_->transform(); }

Scene& Component::scene() const { return gameObject_->scene(); }

Application& Component::app() const { return gameObject_->scene().app(); }

const Time& Component::time() const { return app().time(); }

void Component::Reflect(Reflector& /*r*/) {}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  gameObject_->scene().Touch();  // what is live has changed, for every answer kept on that
  // OnEnable or OnDisable may run in here, before SetEnabled returns.
  gameObject_->scene().SyncComponent(*this);
}

bool Component::IsActiveAndEnabled() const { return enabled_ && gameObject_->ActiveInHierarchy(); }

RoutineHandle Component::StartRoutine(Routine routine) {
  // enabled_ is not asked: a disabled component on an active object can still start routines.
  if (!gameObject_->ActiveInHierarchy() || pendingDestroy_) {
    Log::Error("Routine couldn't be started because the game object '{}' is inactive", gameObject_->Name());
    return {};
  }
  return app().Routines().Start(*this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle) { app().Routines().Stop(handle); }

void Component::StopAllRoutines() { app().Routines().StopAll(*this); }

}  // namespace engine
