#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/loop/FrameSystem.h"
#include "services/api/AdRecords.h"

namespace engine {
class Application;
}

namespace services::client {

class HttpTransport;

struct AnalyticsOptions {
  // Events waiting to be sent are kept in this folder's analytics-queue.sqlite, so they
  // survive a restart and a phone without network; in memory when empty.
  std::filesystem::path profileFolder;
  // A batch goes once this many wait, or this long after the oldest came.
  std::size_t batchSize = 50;
  std::chrono::milliseconds sendAfter{10'000};
  // The queue keeps at most this many; the oldest go first when it is full.
  std::size_t capacity = 10'000;
  // What the game's quit may wait for the last batch.
  std::chrono::milliseconds quitFlush{1'000};
  // What waits are measured by (sendAfter, the pause after a failed batch); the steady clock
  // when empty. Tests step one of their own.
  std::function<std::chrono::steady_clock::time_point()> clock;
};

// The analytics back-end: events recorded on the main thread, kept in a small queue in the
// profile folder, and sent in batches (POST /v1/analytics/events) once the player is signed in.
// An event leaves the queue only when the server has stored it; the server keeps each event
// once, by its id, however often a batch is sent again.
class AnalyticsClient : public engine::FrameSystem {
 public:
  static AnalyticsClient& Of(engine::Application& app);
  explicit AnalyticsClient(engine::Application& app);
  ~AnalyticsClient() override;

  // Before the first event; opening the queue again sends nothing twice.
  void Configure(AnalyticsOptions options);
  // Turns sending off (events are still kept); for runs that must stay offline.
  void SetSending(bool sending);

  // How the game signs its player in; called while events wait for a signed-in player, at most
  // once every half minute.
  void SetSignIn(std::function<void()> signIn);

  void Record(std::string name, std::vector<std::pair<std::string, api::AnalyticsParamValue>> params);

  std::size_t Pending() const;
  // Sends what waits now, in batches, blocking for at most `budget`; true when nothing waits.
  // The engine gives systems no quit hook, so the game calls it on its way out (with
  // options' quitFlush); what is not sent stays for the next launch.
  bool FlushBlocking(std::chrono::milliseconds budget);

  // Decides whether a batch is due and hands over the answer of the one in flight.
  void OnFrameStart(engine::Application& app) override;

 private:
  class Queue;
  struct State;
  void EnsureOpen();
  void StartBatch(HttpTransport& transport);
  void Finished(bool delivered, std::size_t count, int errorCode, std::optional<int> retryAfterSeconds);
  engine::Application& app_;
  std::unique_ptr<State> state_;
};

}  // namespace services::client
