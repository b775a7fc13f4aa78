#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "services/server/lobby/LobbyStore.h"

namespace httplib {
class DataSink;
}

namespace services::server::lobby {

struct StreamSettings {
  // A comment goes out after this long without anything else, so a dead link is noticed.
  int64_t commentIntervalMs = 15'000;
  // Each open stream holds one of the server's threads; past this many a new one is refused.
  // The server makes 0 three quarters of its threads, leaving the rest for ordinary calls.
  std::size_t maxStreams = 0;
};

class EventStreams;

// One member's open stream: woken when its lobby changes, ended when a newer stream of the same
// member replaces it or the server stops.
class Subscription {
 public:
  Subscription(EventStreams& owner, std::string lobbyId, std::string playerId);
  ~Subscription();
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;

  const std::string& lobbyId() const { return lobbyId_; }
  const std::string& playerId() const { return playerId_; }

  void Notify();
  void End();
  bool Ended();
  // Until a change, the end, or `longest`; the change is taken, so the next wait waits again.
  void Wait(std::chrono::milliseconds longest);

 private:
  EventStreams& owner_;
  std::string lobbyId_;
  std::string playerId_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool changed_ = false;
  bool ended_ = false;
};

// The lobby event streams of one server: who is subscribed where, and what each stream writes.
class EventStreams {
 public:
  using Provider = std::function<bool(std::size_t offset, httplib::DataSink& sink)>;

  EventStreams(LobbyStore& store, StreamSettings settings);

  // A stream for a member; an earlier one of the same member in the same lobby ends (its link is
  // most likely dead already). Nothing when the server has no room for another stream.
  std::shared_ptr<Subscription> Open(const std::string& lobbyId, const std::string& playerId);
  // What the stream writes: every kept version after `fromVersion` and then each new one as it
  // comes, a comment when quiet, and its end.
  Provider Writer(std::shared_ptr<Subscription> subscription, std::uint64_t fromVersion, bool ownChanges);

  void Notify(const std::string& lobbyId);
  // Every open stream ends at its next wake-up: the server is stopping.
  void EndAll();
  std::size_t OpenCount();

 private:
  friend class Subscription;
  void Forget(Subscription& subscription);

  LobbyStore& store_;
  StreamSettings settings_;
  std::mutex mutex_;
  std::multimap<std::string, Subscription*> byLobby_;
  std::map<std::pair<std::string, std::string>, Subscription*> byMember_;
};

}  // namespace services::server::lobby
