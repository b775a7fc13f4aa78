#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine/loop/Backend.h"
#include "engine/loop/FrameSystem.h"
#include "engine/loop/TypeSlot.h"
#include "engine/loop/Time.h"
#include "engine/loop/World.h"
#include "engine/math/Random.h"
#include "engine/routine/MainThreadQueue.h"
#include "engine/routine/Routine.h"
#include "engine/routine/Task.h"
#include "engine/store/PrefsStore.h"

namespace engine {

// The frame loop and the services every component reaches through Component::app(): clock,
// routines, the main-thread queue, the seeded random generator, the store, the world it drives
// and the services found by type. The rooms below the loop (objects, assets, tweens...) plug
// into it: SceneManager::Of(app) installs the world, TweenSystem::Of(app) or Resources::Of(app)
// a service, so the loop itself depends on none of them.
//
// One frame: events, clock, main-thread queue, Start, fixed steps (FixedUpdate, physics),
// Update, routines, animation (tweens), systems, LateUpdate, drawing, end-of-frame routines,
// destructions, scene load, pacing.
class Application {
 public:
  explicit Application(std::unique_ptr<Backend> backend, uint64_t seed = 0);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The application whose frame runs, or ran last, or that was created or made current since;
  // when that one is gone, the latest one still alive. Static facades that belong to one running game reach their state through it, so
  // two applications (a host and a client) can live in one process. Main thread only.
  static Application* Current() { return current_; }
  void MakeCurrent() { current_ = this; }

  Backend& backend() { return *backend_; }
  const Time& time() const { return time_; }
  RoutineScheduler& Routines() { return *routines_; }
  const std::shared_ptr<MainThreadQueue>& MainQueue() const { return mainQueue_; }
  WorkerPool& Workers();
  Random& random() { return random_; }
  // The player's saved state. It works in memory until OpenPrefs gives it a profile folder.
  PrefsStore& Prefs() { return *prefs_; }
  bool OpenPrefs(const std::filesystem::path& profileFolder) { return prefs_->Open(profileFolder); }
  // The objects the loop drives; nothing until the object model installs them.
  World* GetWorld() const { return world_.get(); }
  void SetWorld(std::unique_ptr<World> world) { world_ = std::move(world); }

  void SetTimeScale(float scale) { time_.timeScale = scale < 0.0f ? 0.0f : scale; }
  float TimeScale() const { return time_.timeScale; }
  void SetFixedDeltaTime(double seconds);
  // Frames per second; 0 or less means unpaced in a window and 60 headless.
  void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }
  int TargetFrameRate() const { return targetFrameRate_; }

  // Services are owned by the application; those that are frame systems run in the order added.
  template <class T>
  T& AddSystem(std::unique_ptr<T> system) {
    static_assert(std::is_base_of_v<Service, T>, "the application owns services only");
    T& ref = *system;
    if constexpr (std::is_base_of_v<FrameSystem, T>) systems_.push_back(&ref);
    services_.push_back(std::move(system));
    return ref;
  }
  // Found once per type and kept while no service is added: it is asked for many times a frame.
  template <class T>
  T* GetSystem() const {
    auto slot = static_cast<std::size_t>(TypeSlot<T>());
    if (slot >= found_.size()) found_.resize(slot + 1);
    FoundService& found = found_[slot];
    if (found.services != services_.size()) {
      found.service = nullptr;
      for (const auto& s : services_) {
        if (auto* t = dynamic_cast<T*>(s.get())) {
          found.service = t;
          break;
        }
      }
      found.services = services_.size();
    }
    return static_cast<T*>(found.service);
  }

  // Delivered with the next frame's events, as if the backend had reported it: the way scripted
  // players and tools touch the game through the real input path.
  void QueueEvent(AppEvent event) { injected_.push_back(std::move(event)); }
  // What the backend reported at the start of this frame; input reads it.
  const std::vector<AppEvent>& FrameEvents() const { return events_; }

  // One frame.
  void Step();
  // Frames until Quit (or `maxFrames` when it is not negative).
  void Run(int64_t maxFrames = -1);
  // Ends the loop after the current frame, with OnApplicationQuit on every component.
  void Quit() { quitRequested_ = true; }
  // Asked when the player closes the window or the system asks the game to end; false keeps the
  // game running, and the handler ends it itself once it has tidied up (it calls Quit). None
  // quits at once.
  void SetQuitRequestHandler(std::function<bool()> handler) { quitRequestHandler_ = std::move(handler); }
  bool IsRunning() const { return !quitDone_; }
  // Ends a run that stopped for another reason (a frame budget): OnApplicationQuit reaches every
  // component once, as if the player had closed the game. Nothing happens after a quit.
  void Shutdown();
  // Called at the very end of the application's life, after every scene and service is gone;
  // code that keeps a pointer to the application forgets it here.
  void OnDestroyed(std::function<void()> callback) { destroyedCallbacks_.push_back(std::move(callback)); }

 private:
  void HandleEvents();
  void DrainQueue();
  void AdvanceClock();
  void FixedSteps();
  double FrameDuration() const;

  static inline Application* current_ = nullptr;
  static inline std::vector<Application*> live_;

  std::unique_ptr<Backend> backend_;
  Time time_;
  double fixedStep_ = 1.0 / 60.0;
  double accumulator_ = 0.0;
  double frameStart_ = 0.0;
  double frameSlot_ = -1.0;  // when the current frame was due to start; none before the first
  double lastFrameStart_ = -1.0;
  int targetFrameRate_ = 60;
  bool quitRequested_ = false;
  bool quitDone_ = false;
  Random random_;
  std::unique_ptr<PrefsStore> prefs_;
  std::unique_ptr<RoutineScheduler> routines_;
  std::unique_ptr<World> world_;
  // By index: a system first reached in the middle of a frame (the platform, when a button opens
  // a link) joins the list while it is being walked.
  template <class F>
  void ForEachSystem(F&& f) {
    for (std::size_t i = 0; i < systems_.size(); ++i) f(*systems_[i]);
  }
  std::vector<FrameSystem*> systems_;
  std::vector<std::unique_ptr<Service>> services_;
  struct FoundService {
    std::size_t services = SIZE_MAX;  // how many services there were when it was looked up
    void* service = nullptr;
  };
  mutable std::vector<FoundService> found_;
  std::shared_ptr<MainThreadQueue> mainQueue_;
  std::unique_ptr<WorkerPool> workers_;
  std::vector<AppEvent> events_;
  std::vector<AppEvent> injected_;
  std::vector<std::function<void()>> destroyedCallbacks_;
  std::function<bool()> quitRequestHandler_;
};

}  // namespace engine
