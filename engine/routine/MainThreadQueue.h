#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace engine {

// Work posted from any thread and run on the main thread when the frame loop drains it.
class MainThreadQueue {
 public:
  void Post(std::function<void()> action) {
    std::lock_guard lock(mutex_);
    actions_.push_back(std::move(action));
  }

  // Runs what was queued before the call; actions posted meanwhile wait for the next drain, so a
  // self-reposting action cannot stall a frame.
  std::size_t Drain() {
    std::vector<std::function<void()>> batch;
    {
      std::lock_guard lock(mutex_);
      batch.swap(actions_);
    }
    for (auto& action : batch) action();
    return batch.size();
  }

  std::size_t Pending() const {
    std::lock_guard lock(mutex_);
    return actions_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> actions_;
};

}  // namespace engine
