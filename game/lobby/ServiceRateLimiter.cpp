#include "game/lobby/ServiceRateLimiter.h"

#include <chrono>
#include <cmath>

namespace {
// How often a queued caller looks whether the window has closed.
constexpr std::chrono::milliseconds kQueuePoll{10};
}  // namespace

ServiceRateLimiter::ServiceRateLimiter(engine::Timers& timers, std::int32_t callTimes, float coolDown,
                                       std::int32_t pingBuffer)
    : coolDownMS(static_cast<std::int32_t>(std::ceil(static_cast<double>(coolDown) * 1000.0)) + pingBuffer),
      timers_(timers),
      m_ServiceCallTimes(callTimes),
      m_TaskCounter(callTimes) {}

void ServiceRateLimiter::SetIsCoolingDown(bool value) {
  if (m_CoolingDown == value) return;
  m_CoolingDown = value;
  onCooldownChange.Invoke(value);
}

engine::Task<> ServiceRateLimiter::OpenWindow(std::shared_ptr<ServiceRateLimiter> self) {
  self->SetIsCoolingDown(true);
  engine::Task<> window = self->timers_.Delay(std::chrono::milliseconds(self->coolDownMS));
  co_await window;
  self->SetIsCoolingDown(false);
  self->TaskQueued = false;
  self->m_TaskCounter = self->m_ServiceCallTimes;
}

engine::Task<> ServiceRateLimiter::QueueUntilCooldown() {
  std::shared_ptr<ServiceRateLimiter> self = shared_from_this();
  // Opening runs up to its wait at once, so the window is open when the count is taken below.
  if (!m_CoolingDown) OpenWindow(self);
  --m_TaskCounter;
  if (m_TaskCounter > 0) co_return;
  if (TaskQueued) co_return;
  TaskQueued = true;
  while (m_CoolingDown) {
    engine::Task<> poll = timers_.Delay(kQueuePoll);
    co_await poll;
  }
}
