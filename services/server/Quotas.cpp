/*
 * Keeps one fixed window of calls per player and kind under a single mutex, and sweeps out old
 * windows during Refuse.
 */
#include "services/server/Quotas.h"

#include <algorithm>

namespace services::server {

namespace {
constexpr int64_t kSweepEveryMs = 60000;
// Must be no shorter than the longest window in kQuotas (heartbeat, 30000), or a sweep would reset
// a count still in force.
constexpr int64_t kLongestWindowMs = 30000;
}  // namespace

std::optional<int> QuotaBook::Refuse(const std::string& player, CallKind kind, int64_t nowMs) {
  const Quota quota = kQuotas[static_cast<std::size_t>(kind)];
  std::lock_guard<std::mutex> lock(mutex_);
  if (nowMs - lastSweep_ >= kSweepEveryMs) DropClosed(nowMs);
  Window& w = windows_[{player, static_cast<int>(kind)}];
  if (w.calls == 0 || nowMs - w.opened >= quota.windowMs) {
    w.opened = nowMs;
    w.calls = 0;
  }
  if (w.calls >= quota.calls) {
    int64_t leftMs = w.opened + quota.windowMs - nowMs;
    // Rounds up: with 1500 ms left, (1500 + 999) / 1000 gives 2 seconds.
    return static_cast<int>(std::max<int64_t>(1, (leftMs + 999) / 1000));
  }
  ++w.calls;
  return std::nullopt;
}

std::size_t QuotaBook::WindowsKept() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return windows_.size();
}

void QuotaBook::DropClosed(int64_t nowMs) {
  lastSweep_ = nowMs;
  std::erase_if(windows_, [nowMs](const auto& entry) { return nowMs - entry.second.opened >= kLongestWindowMs; });
}

}  // namespace services::server
