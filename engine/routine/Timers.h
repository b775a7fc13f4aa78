#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/routine/Task.h"

namespace engine {

// Waits in real time for tasks, on a millisecond clock the owner picks: the frame loop's unscaled
// clock in the game (FrameTimers), a clock that a test moves by hand. A wait ends in Poll, on the
// main thread, so the code after `co_await Delay(...)` runs there and never holds up a frame.
class Timers {
 public:
  using Clock = std::function<std::int64_t()>;

  explicit Timers(Clock clock);
  // Waits still pending fail with TaskAbandoned, so no awaiter is left suspended for good.
  ~Timers();
  Timers(const Timers&) = delete;
  Timers& operator=(const Timers&) = delete;

  // Done at the first Poll at or after now + `wait`.
  Task<> Delay(std::chrono::milliseconds wait);
  // Ends the waits that are due, earliest first. Waits begun by what resumes here are due at
  // the next Poll at the soonest.
  void Poll();

  std::int64_t NowMs() const { return clock_(); }
  std::size_t Pending() const { return waits_.size(); }

 private:
  struct Waiting {
    std::int64_t dueMs;
    std::uint64_t order;
    std::shared_ptr<Task<>::State> state;
  };
  Clock clock_;
  std::vector<Waiting> waits_;
  std::uint64_t nextOrder_ = 0;
};

}  // namespace engine
