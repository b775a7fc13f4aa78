#pragma once

#include "engine/log/Log.h"
#include "engine/object/Component.h"
#include "engine/object/Ref.h"
#include "engine/object/Scene.h"
#include "game/core/GameSession.h"

// A scene component of which one instance is stored for the running game. A second one removes its own
// scene object when it is created.
template <class T>
class SingletonMono : public engine::Component {
 public:
  void Awake() final {
    if (instance_) {
      engine::Log::Warning("[MonoSingleton] Class {0} is initialized multiple times", T::kTypeName);
      engine::Destroy(gameObject());
      return;
    }
    instance_ = static_cast<T*>(this);
    OnAwake();
  }

  // Any destroyed instance clears the stored one, a duplicate included; SingletonBind finds the
  // survivor again on its next use.
  void OnDestroy() override { instance_.Reset(); }

  virtual void OnAwake() {}

 protected:
  static inline SessionRef<T> instance_;
};
