#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "engine/loop/FrameSystem.h"
#include "engine/object/Ref.h"

namespace engine {
class Application;
}

// What one running game keeps for the whole run, across scene loads: the controller's state,
// the event bus, the menus' choices, the catalogue, the ad core and the scene objects its
// facades found. Each application that runs the game owns one; the game's static facades reach
// the session of the application that is running (engine::Application::Current), so a host and
// a client can play in one process without sharing a thing.
class GameSession : public engine::Service {
 public:
  // The application's session, made on first use.
  static GameSession& Of(engine::Application& app);
  // The running application's session. Without a running application (plain tests of the
  // game's classes) the process has one detached session of its own.
  static GameSession& Current();

  GameSession() = default;
  ~GameSession() override;
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;

  // The session's one T, made by `make` on first use and destroyed with the session (the latest
  // made first).
  template <class T, class Make>
  T& Get(Make&& make) {
    std::size_t index = IndexOf<T>();
    if (index >= slots_.size()) slots_.resize(index + 1);
    if (!slots_[index]) {
      std::shared_ptr<T> made(std::forward<Make>(make)());
      slots_[index] = made;
      order_.push_back(index);
    }
    return *static_cast<T*>(slots_[index].get());
  }
  template <class T>
  T& Get() {
    return Get<T>([] { return std::make_unique<T>(); });
  }

 private:
  // A small number per type for the whole process, so a slot is found without a search.
  template <class T>
  static std::size_t IndexOf() {
    static const std::size_t index = nextIndex_++;
    return index;
  }
  static inline std::atomic<std::size_t> nextIndex_{0};

  std::vector<std::shared_ptr<void>> slots_;
  std::vector<std::size_t> order_;
};

// A value of the running game's session that reads and writes like the static it stands for:
// `GameManager::gameState = GameState::Playing` changes the state of the game whose frame runs.
// Owner tells apart two values of one type. It cannot be copied: `auto s = gameState` would keep
// a live view, not the value, so a copy must name its type.
template <class T, class Owner>
class SessionValue {
 public:
  constexpr explicit SessionValue(T initial) : initial_(initial) {}
  SessionValue(const SessionValue&) = delete;
  SessionValue& operator=(const SessionValue&) = delete;

  operator T() const { return Value(); }  // NOLINT: reads like the value
  SessionValue& operator=(T value) {
    Value() = value;
    return *this;
  }
  bool operator==(T other) const { return Value() == other; }
  T& Value() const {
    return GameSession::Current().Get<Box>([this] { return std::make_unique<Box>(Box{initial_}); }).value;
  }

 private:
  struct Box {
    T value;
  };
  T initial_;
};

// The one scene object of type T that a facade found and keeps, per session: it reads empty once
// that object is destroyed, like the engine::Ref it holds, and a scene reload finds the new one.
template <class T>
class SessionRef {
 public:
  SessionRef() = default;
  SessionRef(const SessionRef&) = delete;
  SessionRef& operator=(const SessionRef&) = delete;

  SessionRef& operator=(T* target) {
    Held() = target;
    return *this;
  }
  T* Get() const { return Held().Get(); }
  T* operator->() const { return Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  void Reset() { Held().Reset(); }

 private:
  struct Box {
    engine::Ref<T> ref;
  };
  static engine::Ref<T>& Held() { return GameSession::Current().Get<Box>().ref; }
};
