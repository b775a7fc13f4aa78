#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <vector>

namespace engine {

class Component;
class RoutineScheduler;

struct RoutineHandle {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const RoutineHandle&) const = default;
};

enum class RoutineWait { None, Seconds, RealSeconds, NextFrame, EndOfFrame, Until, External };

// The return type of a timed routine: a coroutine that co_awaits the Wait:: conditions below and
// is resumed by the scheduler on the main thread.
class Routine {
 public:
  struct promise_type {
    RoutineWait wait = RoutineWait::None;
    double until = 0.0;
    int64_t frame = 0;
    std::function<bool()> predicate;
    bool woken = false;
    RoutineScheduler* scheduler = nullptr;
    uint64_t id = 0;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& other) noexcept : handle_(other.handle_) { other.handle_ = {}; }
  Routine& operator=(Routine&& other) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();

  // Hands the coroutine over to the scheduler.
  Handle Release() {
    Handle h = handle_;
    handle_ = {};
    return h;
  }

 private:
  Handle handle_;
};

namespace Wait {

// Scaled game time: stands still while the time scale is 0.
struct Seconds {
  explicit Seconds(double s) : seconds(s) {}
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

// Unscaled wall time of the run (the virtual clock when headless).
struct RealSeconds {
  explicit RealSeconds(double s) : seconds(s) {}
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

// After the frame has been drawn.
struct EndOfFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

// Checked once per frame after Update; does not wait at all if already true.
struct Until {
  explicit Until(std::function<bool()> p) : predicate(std::move(p)) {}
  std::function<bool()> predicate;
  bool await_ready() const { return predicate(); }
  void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
};

}  // namespace Wait

// What routines read of the frame loop's clock, handed over by the loop at the start of each
// frame: the frame number and the two clocks a wait can be measured in.
struct RoutineClock {
  int64_t frameCount = 0;
  double time = 0.0;                  // scaled seconds
  double realtimeSinceStartup = 0.0;  // unscaled, the backend's clock
};

// Runs the routines of all components. A routine belongs to the component that started it and is
// ended (its frame destroyed) when that component is destroyed or its object deactivated.
class RoutineScheduler {
 public:
  RoutineScheduler() = default;
  ~RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  // Runs the routine at once up to its first wait.
  RoutineHandle Start(const Component& owner, Routine routine);
  void Stop(RoutineHandle handle);
  void StopAll(const Component& owner);
  bool IsRunning(RoutineHandle handle) const;
  std::size_t Count() const;

  // Called by the frame loop after Update and after the frame is drawn.
  void ResumeFramePass();
  void ResumeEndOfFramePass();

  // Marks a routine waiting on outside work as ready; it resumes in the next frame pass.
  void Wake(uint64_t id);

  void SetClock(const RoutineClock& clock) { time_ = clock; }
  const RoutineClock& time() const { return time_; }
  bool InEndOfFramePass() const { return inEndPass_; }

 private:
  struct Entry {
    uint64_t id;
    const Component* owner;
    Routine::Handle handle;
    bool dead;
  };
  void Resume(std::size_t index);
  void Cleanup();

  RoutineClock time_;
  std::vector<Entry> entries_;
  uint64_t nextId_ = 1;
  uint64_t running_ = 0;
  bool inEndPass_ = false;
  bool needsCleanup_ = false;
  int passDepth_ = 0;
};

}  // namespace engine
