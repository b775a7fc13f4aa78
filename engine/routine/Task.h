#pragma once

#include <condition_variable>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <vector>

#include "engine/routine/MainThreadQueue.h"
#include "engine/routine/Routine.h"

namespace engine {

struct Unit {};

// Raised into awaiters of a task whose completion source was dropped without a result.
class TaskAbandoned : public std::runtime_error {
 public:
  TaskAbandoned() : std::runtime_error("the task was abandoned before it completed") {}
};

namespace detail {

template <class T>
struct TaskState {
  std::mutex mutex;
  bool done = false;
  std::optional<T> value;
  std::exception_ptr error;
  std::function<void()> continuation;
  // Set for tasks completed by outside work: their continuations always go through the queue,
  // so they run on the main thread whichever thread completed them.
  bool viaQueue = false;
  std::weak_ptr<MainThreadQueue> queue;

  // False when the task is already done: the awaiter then goes on at once.
  bool SetContinuation(std::function<void()> next) {
    std::lock_guard lock(mutex);
    if (done) return false;
    continuation = std::move(next);
    return true;
  }

  void Complete(std::optional<T> v, std::exception_ptr e) {
    std::function<void()> next;
    {
      std::lock_guard lock(mutex);
      if (done) return;
      done = true;
      value = std::move(v);
      error = e;
      next = std::move(continuation);
    }
    if (!next) return;
    if (!viaQueue) {
      next();
    } else if (auto q = queue.lock()) {
      q->Post(std::move(next));
    }
  }

  bool IsDone() {
    std::lock_guard lock(mutex);
    return done;
  }
};

template <class T, class Stored>
struct TaskPromiseResult {
  std::optional<Stored> result;
  void return_value(Stored v) { result.emplace(std::move(v)); }
};
template <class Stored>
struct TaskPromiseResult<void, Stored> {
  std::optional<Stored> result;
  void return_void() { result.emplace(); }
};

}  // namespace detail

// The result of asynchronous work. A coroutine returning Task<T> starts at once and may
// co_await other tasks; a routine may co_await a task too and is resumed by the scheduler. Either
// way the code after the await runs on the main thread.
template <class T = void>
class Task {
 public:
  using Stored = std::conditional_t<std::is_void_v<T>, Unit, T>;
  using State = detail::TaskState<Stored>;

  struct promise_type : detail::TaskPromiseResult<T, Stored> {
    std::shared_ptr<State> state = std::make_shared<State>();
    std::exception_ptr error;

    Task get_return_object() { return Task(state); }
    std::suspend_never initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      void await_suspend(std::coroutine_handle<promise_type> h) noexcept {
        // The frame goes first; only then do awaiters run, so nothing can observe it half-done.
        std::shared_ptr<State> st = h.promise().state;
        std::optional<Stored> value = std::move(h.promise().result);
        std::exception_ptr e = h.promise().error;
        h.destroy();
        st->Complete(std::move(value), e);
      }
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void unhandled_exception() { error = std::current_exception(); }
  };

  Task() = default;
  explicit Task(std::shared_ptr<State> state) : state_(std::move(state)) {}

  bool Valid() const { return state_ != nullptr; }
  bool IsDone() const { return state_ && state_->IsDone(); }
  bool IsFaulted() const {
    if (!state_) return false;
    std::lock_guard lock(state_->mutex);
    return state_->done && state_->error;
  }
  // The result of a finished task; rethrows its error. Throws std::logic_error while running.
  decltype(auto) Get() const {
    std::lock_guard lock(state_->mutex);
    if (!state_->done) throw std::logic_error("Task::Get before the task finished");
    if (state_->error) std::rethrow_exception(state_->error);
    if constexpr (std::is_void_v<T>) {
      return;
    } else {
      return static_cast<const T&>(*state_->value);
    }
  }

  struct Awaiter {
    std::shared_ptr<State> state;
    bool await_ready() { return state->IsDone(); }
    bool await_suspend(Routine::Handle h) {
      auto& p = h.promise();
      p.wait = RoutineWait::External;
      p.woken = false;
      RoutineScheduler* scheduler = p.scheduler;
      uint64_t id = p.id;
      // A stopped routine is simply not found by Wake.
      return state->SetContinuation([scheduler, id] { scheduler->Wake(id); });
    }
    template <class P>
    bool await_suspend(std::coroutine_handle<P> h) {
      return state->SetContinuation([h] { h.resume(); });
    }
    T await_resume() {
      std::lock_guard lock(state->mutex);
      if (state->error) std::rethrow_exception(state->error);
      if constexpr (!std::is_void_v<T>) return std::move(*state->value);
    }
  };
  Awaiter operator co_await() const { return Awaiter{state_}; }

 private:
  std::shared_ptr<State> state_;
};

// Completes a task from any thread. Dropping every copy without a result fails the task with
// TaskAbandoned, so no awaiter waits forever.
template <class T = void>
class TaskCompletionSource {
 public:
  using Stored = typename Task<T>::Stored;
  using State = typename Task<T>::State;

  explicit TaskCompletionSource(const std::shared_ptr<MainThreadQueue>& queue)
      : state_(std::make_shared<State>()) {
    state_->viaQueue = true;
    state_->queue = queue;
    guard_ = std::make_shared<Guard>(state_);
  }

  Task<T> GetTask() const { return Task<T>(state_); }

  template <class U = T, class = std::enable_if_t<!std::is_void_v<U>>>
  void SetResult(U value) {
    state_->Complete(Stored(std::move(value)), nullptr);
  }
  template <class U = T, class = std::enable_if_t<std::is_void_v<U>>>
  void SetResult() {
    state_->Complete(Unit{}, nullptr);
  }
  void SetException(std::exception_ptr error) { state_->Complete(std::nullopt, error); }

 private:
  struct Guard {
    explicit Guard(std::shared_ptr<State> s) : state(std::move(s)) {}
    ~Guard() { state->Complete(std::nullopt, std::make_exception_ptr(TaskAbandoned())); }
    std::shared_ptr<State> state;
  };
  std::shared_ptr<State> state_;
  std::shared_ptr<Guard> guard_;
};

// A few threads for blocking work (service calls, file work). Joined on destruction; jobs still
// queued then are dropped, which abandons their tasks.
class WorkerPool {
 public:
  explicit WorkerPool(unsigned threads = 2);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void Submit(std::function<void()> job);

 private:
  void Work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  bool stopping_ = false;
};

// Runs `work` on the pool; the returned task completes on the main thread's queue. `finished`,
// when given, runs on the worker once the result is handed over.
template <class F>
auto RunAsync(WorkerPool& pool, const std::shared_ptr<MainThreadQueue>& queue, F work,
              std::function<void()> finished = {}) -> Task<std::invoke_result_t<F>> {
  using R = std::invoke_result_t<F>;
  TaskCompletionSource<R> source(queue);
  Task<R> task = source.GetTask();
  pool.Submit([source, work = std::move(work), finished = std::move(finished)]() mutable {
    try {
      if constexpr (std::is_void_v<R>) {
        work();
        source.SetResult();
      } else {
        source.SetResult(work());
      }
    } catch (...) {
      source.SetException(std::current_exception());
    }
    if (finished) finished();
  });
  return task;
}

}  // namespace engine
