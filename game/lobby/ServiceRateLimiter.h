#pragma once

#include <cstdint>
#include <memory>

#include "engine/routine/Task.h"
#include "engine/routine/Timers.h"
#include "game/lobby/Callback.h"

// Keeps one kind of lobby call within the service's quota: at most `callTimes` calls per window
// of `coolDown` seconds plus a margin for the round trip. The first call opens a window; a caller
// over the count waits for it to close. Waits run on the timers, never blocking a frame. Held by
// shared pointer: an open window keeps its limiter alive until it closes.
class ServiceRateLimiter : public std::enable_shared_from_this<ServiceRateLimiter> {
 public:
  // Told each time IsCoolingDown really changes.
  Callback<bool> onCooldownChange;
  std::int32_t coolDownMS = 0;
  // A caller already waits for the window to end.
  bool TaskQueued = false;

  ServiceRateLimiter(engine::Timers& timers, std::int32_t callTimes, float coolDown, std::int32_t pingBuffer = 100);

  // Done when the caller may send. A caller that must not overrun the quota checks TaskQueued or
  // IsCoolingDown first: once a caller waits, later ones are let through at once.
  engine::Task<> QueueUntilCooldown();

  bool IsCoolingDown() const { return m_CoolingDown; }
  void SetIsCoolingDown(bool value);
  // Calls left in the current window.
  std::int32_t TasksLeft() const { return m_TaskCounter; }

 private:
  static engine::Task<> OpenWindow(std::shared_ptr<ServiceRateLimiter> self);

  engine::Timers& timers_;
  std::int32_t m_ServiceCallTimes;
  bool m_CoolingDown = false;
  std::int32_t m_TaskCounter;
};
