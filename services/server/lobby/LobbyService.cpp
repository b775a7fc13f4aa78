/*
 * Sweeps the store on a timer from a background thread and passes store changes on to the event
 * streams, until destruction ends both.
 */
#include "services/server/lobby/LobbyService.h"

#include <chrono>

namespace services::server::lobby {

LobbyService::LobbyService(std::unique_ptr<LobbyStore> store, LobbyOptions options, std::function<int64_t()> clockMs)
    : store_(std::move(store)), options_(options), clock_(std::move(clockMs)), streams_(*store_, options.streams) {
  store_->SetChangeListener([this](const std::string& lobbyId) { streams_.Notify(lobbyId); });
  sweeper_ = std::thread([this] { SweepUntilStopped(); });
}

LobbyService::~LobbyService() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  // Joined before the listener is cleared and the members go, since a sweep uses the store, the
  // clock and the streams.
  sweeper_.join();
  store_->SetChangeListener(nullptr);
}

void LobbyService::SweepUntilStopped() {
  const std::chrono::milliseconds every{std::max<int64_t>(1, options_.sweepEveryMs)};
  std::unique_lock lock(mutex_);
  while (!wake_.wait_for(lock, every, [this] { return stopping_; })) {
    lock.unlock();
    store_->Sweep(clock_());
    lock.lock();
  }
}

}  // namespace services::server::lobby
