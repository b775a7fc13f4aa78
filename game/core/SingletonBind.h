#pragma once

#include "engine/log/Log.h"
#include "engine/object/SceneManager.h"
#include "game/core/GameHost.h"
#include "game/core/SingletonMono.h"

// A SingletonMono that is looked up in the loaded scene when none is stored.
template <class T>
class SingletonBind : public SingletonMono<T> {
 public:
  static T* Instance() {
    if (!SingletonMono<T>::instance_) {
      engine::Application* app = GameHost::App();
      T* found = app != nullptr ? engine::SceneManager::Of(*app).template FindObjectOfType<T>() : nullptr;
      if (found == nullptr) {
        engine::Log::Error("[Singleton] Class {0} must be added to scene before run!", T::kTypeName);
        return nullptr;
      }
      SingletonMono<T>::instance_ = found;
    }
    return SingletonMono<T>::instance_.Get();
  }
};
