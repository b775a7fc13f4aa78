#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Resources.h"
#include "engine/loop/Backend.h"
#include "engine/loop/FrameSystem.h"
#include "engine/loop/Time.h"
#include "engine/math/Random.h"
#include "engine/object/SceneManager.h"
#include "engine/routine/MainThreadQueue.h"
#include "engine/routine/Routine.h"
#include "engine/routine/Task.h"
#include "engine/store/PrefsStore.h"
#include "engine/tween/TweenSystem.h"

namespace engine {

// The frame loop and the services every component reaches through Component::app(): clock,
// scenes, routines, the main-thread queue, the seeded random generator and the frame systems.
//
// One frame: events, clock, main-thread queue, Start, fixed steps (FixedUpdate, physics),
// Update, routines, systems, LateUpdate, drawing, end-of-frame routines, destructions, scene
// load, pacing.
class Application {
 public:
  explicit Application(std::unique_ptr<Backend> backend, uint64_t seed = 0);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  Backend& backend() { return *backend_; }
  const Time& time() const { return time_; }
  SceneManager& Scenes() { return *scenes_; }
  RoutineScheduler& Routines() { return *routines_; }
  const std::shared_ptr<MainThreadQueue>& MainQueue() const { return mainQueue_; }
  WorkerPool& Workers();
  Random& random() { return random_; }
  // The player's saved state. It works in memory until OpenPrefs gives it a profile folder.
  PrefsStore& Prefs() { return *prefs_; }
  bool OpenPrefs(const std::filesystem::path& profileFolder) { return prefs_->Open(profileFolder); }
  TweenSystem& Tweens() { return *tweens_; }
  // Authored data, found next to the program unless SetAssetsRoot says otherwise.
  Resources& Assets();
  void SetAssetsRoot(const std::filesystem::path& root);
  ComponentRegistry& Registry() { return registry_; }

  void SetTimeScale(float scale) { time_.timeScale = scale < 0.0f ? 0.0f : scale; }
  float TimeScale() const { return time_.timeScale; }
  void SetFixedDeltaTime(double seconds);
  // Frames per second; 0 or less means unpaced in a window and 60 headless.
  void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }
  int TargetFrameRate() const { return targetFrameRate_; }

  // Systems are owned by the application and run in the order added.
  template <class T>
  T& AddSystem(std::unique_ptr<T> system) {
    T& ref = *system;
    systems_.push_back(std::move(system));
    return ref;
  }
  template <class T>
  T* GetSystem() const {
    for (const auto& s : systems_) {
      if (auto* t = dynamic_cast<T*>(s.get())) return t;
    }
    return nullptr;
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
  bool IsRunning() const { return !quitDone_; }
  // Ends a run that stopped for another reason (a frame budget): OnApplicationQuit reaches every
  // component once, as if the player had closed the game. Nothing happens after a quit.
  void Shutdown();
  // Called at the very end of the application's life, after every scene and service is gone;
  // code that keeps a pointer to the application forgets it here.
  void OnDestroyed(std::function<void()> callback) { destroyedCallbacks_.push_back(std::move(callback)); }

 private:
  void HandleEvents();
  void AdvanceClock();
  void FixedSteps();
  double FrameDuration() const;
  void Broadcast(const std::function<void(Component&)>& hook);

  std::unique_ptr<Backend> backend_;
  Time time_;
  double fixedStep_ = 1.0 / 60.0;
  double accumulator_ = 0.0;
  double frameStart_ = 0.0;
  double lastFrameStart_ = -1.0;
  int targetFrameRate_ = 60;
  bool quitRequested_ = false;
  bool quitDone_ = false;
  Random random_;
  std::unique_ptr<PrefsStore> prefs_;
  std::unique_ptr<Resources> assets_;
  ComponentRegistry registry_;
  std::unique_ptr<RoutineScheduler> routines_;
  std::unique_ptr<SceneManager> scenes_;
  std::unique_ptr<TweenSystem> tweens_;
  // By index: a system first reached in the middle of a frame (the platform, when a button opens
  // a link) joins the list while it is being walked.
  template <class F>
  void ForEachSystem(F&& f) {
    for (std::size_t i = 0; i < systems_.size(); ++i) f(*systems_[i]);
  }
  std::vector<std::unique_ptr<FrameSystem>> systems_;
  std::shared_ptr<MainThreadQueue> mainQueue_;
  std::unique_ptr<WorkerPool> workers_;
  std::vector<AppEvent> events_;
  std::vector<AppEvent> injected_;
  std::vector<std::function<void()>> destroyedCallbacks_;
};

}  // namespace engine
