#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace services::server {

// The kinds of call a player's quota counts separately.
enum class CallKind : int {
  Query,
  Create,
  Join,  // by id or by code
  QuickJoin,
  Get,
  UpdateLobby,
  UpdatePlayer,
  Leave,
  Heartbeat,
};
inline constexpr std::size_t kCallKinds = 9;

struct Quota {
  int calls;         // allowed per window
  int64_t windowMs;  // the window opens with the first call and lasts this long
};

// The quotas a lobby service keeps, per player and kind: a burst beyond them is answered 429
// with Retry-After. The game's own limiters wait a little longer than these windows, so a
// well-behaved client never meets them.
inline constexpr std::array<Quota, kCallKinds> kQuotas{{
    {1, 1000},   // query
    {2, 6000},   // create
    {2, 6000},   // join
    {1, 10000},  // quick join
    {1, 1000},   // get
    {5, 5000},   // update lobby
    {5, 5000},   // update player
    {5, 1000},   // leave
    {5, 30000},  // heartbeat
}};

// Counts calls in fixed windows. Thread-safe: the HTTP server answers on a pool of threads.
class QuotaBook {
 public:
  // Counts the call when it is allowed; otherwise counts nothing and says how many whole
  // seconds are left of the window (at least 1), for Retry-After.
  std::optional<int> Refuse(const std::string& player, CallKind kind, int64_t nowMs);

  // Windows that have closed are dropped now and then, so memory follows the live players.
  std::size_t WindowsKept() const;

 private:
  struct Window {
    int64_t opened = 0;
    int calls = 0;
  };
  void DropClosed(int64_t nowMs);

  mutable std::mutex mutex_;
  std::map<std::pair<std::string, int>, Window> windows_;
  int64_t lastSweep_ = 0;
};

}  // namespace services::server
