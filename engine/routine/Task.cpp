/*
 * Runs submitted jobs on a fixed set of threads: Submit appends under the mutex and wakes one
 * worker, which takes the oldest job and runs it unlocked.
 */
#include "engine/routine/Task.h"

namespace engine {

WorkerPool::WorkerPool(unsigned threads) {
  if (threads == 0) threads = 1;
  // Started in the body, once stopping_, declared after threads_, is initialized.
  for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
}

WorkerPool::~WorkerPool() {
  std::vector<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    dropped.swap(jobs_);
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
  // Dropped outside the lock: releasing a job may abandon its task.
  dropped.clear();
}

void WorkerPool::Submit(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void WorkerPool::Work() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      // Tested before the queue, so stopping wins over waiting jobs.
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.erase(jobs_.begin());
    }
    job();
  }
}

}  // namespace engine
