/*
 * Keeps a list of pending waits: Delay adds one with its due time, Poll completes those whose time
 * has come, and destruction fails the rest.
 */
#include "engine/routine/Timers.h"

#include <algorithm>
#include <utility>

namespace engine {

Timers::Timers(Clock clock) : clock_(std::move(clock)) {}

Timers::~Timers() {
  std::vector<Waiting> left;
  left.swap(waits_);
  for (Waiting& wait : left) wait.state->Complete(std::nullopt, std::make_exception_ptr(TaskAbandoned()));
}

Task<> Timers::Delay(std::chrono::milliseconds wait) {
  // viaQueue stays false, so Complete resumes the awaiter directly inside Poll.
  auto state = std::make_shared<Task<>::State>();
  // A negative wait counts as 0, due at the next Poll.
  waits_.push_back({clock_() + std::max<std::int64_t>(0, wait.count()), nextOrder_++, state});
  return Task<>(state);
}

void Timers::Poll() {
  const std::int64_t now = clock_();
  std::vector<Waiting> due;
  // Later waits stay in front: at now = 100, one due at 100 is taken, 101 stays.
  auto split = std::stable_partition(waits_.begin(), waits_.end(), [now](const Waiting& w) { return w.dueMs > now; });
  due.assign(std::make_move_iterator(split), std::make_move_iterator(waits_.end()));
  waits_.erase(split, waits_.end());
  std::sort(due.begin(), due.end(),
            [](const Waiting& a, const Waiting& b) { return a.dueMs != b.dueMs ? a.dueMs < b.dueMs : a.order < b.order; });
  // Resumed one by one: a resumed awaiter may start new waits, which land in waits_ for later.
  for (Waiting& wait : due) wait.state->Complete(Unit{}, nullptr);
}

}  // namespace engine
