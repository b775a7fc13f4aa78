#pragma once

#include <deque>
#include <functional>
#include <mutex>

#include "engine/object/Component.h"
#include "engine/routine/Routine.h"
#include "game/core/GameSession.h"

// Runs queued actions on the main thread, one pass each frame: ad loads are started, and the
// game's ad callbacks delivered, through it, whatever thread asked. The queue belongs to the
// running game and is shared by every instance; the lock guards each append and the whole pass.
class MainThreadQueue : public engine::Component {
  ENGINE_COMPONENT(MainThreadQueue)

 public:
  // The registered instance; when none is, the first one in the loaded scenes, registered then.
  static MainThreadQueue* Instance();

  void Awake() override;
  void Update() override;

  // Starts `routine` as a timed routine on this object at the next pass.
  void Enqueue(std::function<engine::Routine()> routine);
  // Runs `action` at the next pass.
  void Enqueue(std::function<void()> action);
  // Runs `action` `delay` seconds of game time after the next pass.
  void Enqueue(std::function<void()> action, float delay);

  // Actions waiting for the next pass; for checks.
  static std::size_t Pending();

 private:
  struct Shared {
    std::recursive_mutex lock;
    // Each runs on the instance whose pass takes it.
    std::deque<std::function<void(MainThreadQueue&)>> actions;
  };
  static Shared& Queue();
  // Taken on the main thread at creation, so an append from a worker finds this game's queue.
  Shared& Mine() { return shared_ != nullptr ? *shared_ : Queue(); }
  Shared* shared_ = nullptr;
  static inline SessionRef<MainThreadQueue> instance;
};
