#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace services::server {

// The relay's sense of time: BIND times are checked against it and idle allocations are freed by
// it. Tests drive a manual one, so sixty idle seconds pass without waiting for them.
class RelayClock {
 public:
  using TimePoint = std::chrono::system_clock::time_point;
  virtual ~RelayClock() = default;
  virtual TimePoint Now() const = 0;
};

class SystemRelayClock final : public RelayClock {
 public:
  TimePoint Now() const override { return std::chrono::system_clock::now(); }
};

// Stands still until told to move; safe to move from one thread while the relay reads it.
class ManualRelayClock final : public RelayClock {
 public:
  explicit ManualRelayClock(TimePoint start = std::chrono::system_clock::now())
      : micros_(std::chrono::duration_cast<std::chrono::microseconds>(start.time_since_epoch()).count()) {}

  TimePoint Now() const override { return TimePoint(std::chrono::microseconds(micros_.load())); }
  void Advance(std::chrono::microseconds by) { micros_ += by.count(); }

 private:
  std::atomic<std::int64_t> micros_;
};

}  // namespace services::server
