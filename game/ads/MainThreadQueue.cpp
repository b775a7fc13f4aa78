/*
 * Carries work from other threads to the main one through a locked deque. Enqueue wraps a routine
 * in a closure, and Update takes closures from the front and runs them with itself as the runner
 * that starts the routine. Plain and delayed actions are first turned into routines, so they take
 * the same path.
 */
#include "game/ads/MainThreadQueue.h"

#include "engine/loop/Application.h"
#include "engine/object/SceneManager.h"

MainThreadQueue::Shared& MainThreadQueue::Queue() { return GameSession::Current().Get<Shared>(); }

MainThreadQueue* MainThreadQueue::Instance() {
  if (MainThreadQueue* registered = instance.Get()) return registered;
  engine::Application* app = engine::Application::Current();
  if (app == nullptr) return nullptr;
  MainThreadQueue* found = engine::SceneManager::Of(*app).FindObjectOfType<MainThreadQueue>();
  instance = found;
  return found;
}

void MainThreadQueue::Awake() {
  shared_ = &Queue();
  // A later instance leaves the registration alone, yet its Update drains the same queue.
  if (!instance) instance = this;
}

void MainThreadQueue::Update() {
  Shared& queue = Mine();
  // Reentrant: an action may queue another, which then runs in this same pass.
  std::lock_guard guard(queue.lock);
  // The loop ends only on an empty deque, so an action must not directly queue itself again
  // without end.
  while (!queue.actions.empty()) {
    // Taken out before it runs, so the action can append to the deque, and one that throws is not
    // run again.
    std::function<void(MainThreadQueue&)> action = std::move(queue.actions.front());
    queue.actions.pop_front();
    if (action) action(*this);
  }
}

void MainThreadQueue::Enqueue(std::function<engine::Routine()> routine) {
  Shared& queue = Mine();
  std::lock_guard guard(queue.lock);
  // The factory is called during the pass, so the routine is created there and not on the
  // enqueuing thread.
  queue.actions.push_back([routine = std::move(routine)](MainThreadQueue& runner) {
    if (routine) runner.StartRoutine(routine());
  });
}

namespace {

// Coroutines take what they use as parameters: a lambda's captures die with the lambda, long
// before the routine resumes.
engine::Routine RunThenWaitAFrame(std::function<void()> action) {
  if (action) action();
  co_await engine::Wait::NextFrame();
}

engine::Routine WaitThenRun(std::function<void()> action, float delay) {
  co_await engine::Wait::Seconds(delay);
  if (action) action();
}

}  // namespace

void MainThreadQueue::Enqueue(std::function<void()> action) {
  // Naming the std::function type selects the routine overload; a bare lambda would also convert
  // to std::function<void()> and make the call ambiguous.
  Enqueue(std::function<engine::Routine()>([action = std::move(action)] { return RunThenWaitAFrame(action); }));
}

void MainThreadQueue::Enqueue(std::function<void()> action, float delay) {
  Enqueue(std::function<engine::Routine()>([action = std::move(action), delay] { return WaitThenRun(action, delay); }));
}

std::size_t MainThreadQueue::Pending() {
  Shared& queue = Queue();
  std::lock_guard guard(queue.lock);
  return queue.actions.size();
}
