#pragma once

#include <memory>

#include "game/core/GameSession.h"

// A plain object of which the running game has one, created on first use and then initialised
// once; it lives as long as the game's session.
template <class T>
class Singleton {
 public:
  static T& Instance() {
    return GameSession::Current().Get<T>([] {
      std::unique_ptr<T> created(new T());
      created->Initialize();
      return created;
    });
  }

  virtual void Initialize() { initialized = true; }
  bool initialized = false;

 protected:
  Singleton() = default;
  virtual ~Singleton() = default;
};
