/*
 * Streams lobby changes to members as server-sent events. Open registers a Subscription by lobby
 * and by member, and Writer gives the HTTP server a function that writes what is owed and then
 * sleeps on that subscription. Notify only wakes streams: the events themselves are read from the
 * LobbyStore by version, so several changes may share one wake-up. The registry holds plain
 * pointers that each Subscription removes in its destructor, so EventStreams must outlive them
 * all.
 */
#include "services/server/lobby/EventStreams.h"

#include <httplib.h>

#include <algorithm>
#include <vector>

#include "services/api/Events.h"
#include "services/api/Sse.h"

namespace services::server::lobby {

namespace {

// A stream waits at most this long at a time, so a server that stops is heard promptly even by
// a stream that opened while it was ending the others.
constexpr std::chrono::milliseconds kLongestWait{250};

bool Holds(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The version goes out as the event's id, which a client that reconnects sends back as
// Last-Event-ID.
std::string EventText(std::uint64_t version, const api::LobbyEvent& event) {
  return api::FormatSseEvent(std::to_string(version), api::EventNameOf(event), api::Dump(api::ToJson(event)));
}

// What one stream remembers between calls of its writer. It is held by shared pointer so that
// copies of the writer go on from the same place.
struct StreamState {
  std::shared_ptr<Subscription> subscription;
  std::uint64_t last = 0;  // the version the member has been sent up to
  bool ownChanges = false;
  bool greeted = false;
  std::chrono::steady_clock::time_point lastWrite{};
};

// The events the member is owed since `state.last`; true when the stream ends with them.
bool Collect(LobbyStore& store, StreamState& state, std::string& out) {
  const std::string& lobbyId = state.subscription->lobbyId();
  const std::string& me = state.subscription->playerId();
  EventsAfter read = store.ReadEvents(lobbyId, state.last);
  if (!read.found) return true;
  // The kept events no longer reach back to `last`, so the member is told to resync and the stream
  // jumps ahead: from 3 with the lobby at 40, one resync carries 40 and reading goes on after it.
  if (read.tooOld) {
    out += EventText(read.version, api::ResyncEvent{read.version});
    state.last = read.version;
    return false;
  }
  for (const StoredEvent& event : read.events) {
    // Moves on even when the event is not sent, so a member's own skipped change is not read
    // again.
    state.last = event.change.version;
    // Checked first, because a kicked member gets the kicked event in place of the change, and
    // nothing after it.
    if (Holds(event.kickedIds, me)) {
      out += EventText(event.change.version, api::KickedEvent{lobbyId, event.change.version});
      return true;
    }
    if (event.actorId != me || state.ownChanges) out += EventText(event.change.version, event.change);
    // Checked after the event is written, so the deletion itself still reaches the member.
    if (event.change.deleted || Holds(event.leftIds, me)) return true;
  }
  return false;
}

}  // namespace

Subscription::Subscription(EventStreams& owner, std::string lobbyId, std::string playerId)
    : owner_(owner), lobbyId_(std::move(lobbyId)), playerId_(std::move(playerId)) {}

Subscription::~Subscription() { owner_.Forget(*this); }

void Subscription::Notify() {
  {
    std::lock_guard lock(mutex_);
    changed_ = true;
  }
  wake_.notify_all();
}

void Subscription::End() {
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
  }
  wake_.notify_all();
}

bool Subscription::Ended() {
  std::lock_guard lock(mutex_);
  return ended_;
}

void Subscription::Wait(std::chrono::milliseconds longest) {
  std::unique_lock lock(mutex_);
  wake_.wait_for(lock, longest, [this] { return changed_ || ended_; });
  // Only the change is cleared; an ended stream stays ended. A Notify that comes while the writer
  // is busy leaves the flag set, so the next Wait returns at once.
  changed_ = false;
}

EventStreams::EventStreams(LobbyStore& store, StreamSettings settings) : store_(store), settings_(settings) {}

std::shared_ptr<Subscription> EventStreams::Open(const std::string& lobbyId, const std::string& playerId) {
  std::lock_guard lock(mutex_);
  auto key = std::pair(lobbyId, playerId);
  auto earlier = byMember_.find(key);
  const bool replacing = earlier != byMember_.end();
  // The limit does not hold back a replacement: with every place taken, a member who reconnects
  // still gets a stream, and the count is one over until the old one is gone.
  if (!replacing && byLobby_.size() >= settings_.maxStreams) return nullptr;
  if (replacing) earlier->second->End();
  auto subscription = std::make_shared<Subscription>(*this, lobbyId, playerId);
  byLobby_.emplace(lobbyId, subscription.get());
  byMember_.insert_or_assign(key, subscription.get());
  return subscription;
}

// Destruction has to pass through this lock, so a pointer found in either map while holding it is
// still alive.
void EventStreams::Forget(Subscription& subscription) {
  std::lock_guard lock(mutex_);
  auto [from, to] = byLobby_.equal_range(subscription.lobbyId());
  for (auto at = from; at != to; ++at) {
    if (at->second == &subscription) {
      byLobby_.erase(at);
      break;
    }
  }
  auto member = byMember_.find({subscription.lobbyId(), subscription.playerId()});
  // A newer stream may have taken over the member's entry, and the old one must not remove it.
  if (member != byMember_.end() && member->second == &subscription) byMember_.erase(member);
}

void EventStreams::Notify(const std::string& lobbyId) {
  std::lock_guard lock(mutex_);
  auto [from, to] = byLobby_.equal_range(lobbyId);
  for (auto at = from; at != to; ++at) at->second->Notify();
}

void EventStreams::EndAll() {
  std::lock_guard lock(mutex_);
  for (auto& [lobbyId, subscription] : byLobby_) subscription->End();
}

// Counts a replaced or ended stream until its Subscription is destroyed.
std::size_t EventStreams::OpenCount() {
  std::lock_guard lock(mutex_);
  return byLobby_.size();
}

EventStreams::Provider EventStreams::Writer(std::shared_ptr<Subscription> subscription, std::uint64_t fromVersion,
                                            bool ownChanges) {
  auto state = std::make_shared<StreamState>();
  state->subscription = std::move(subscription);
  state->last = fromVersion;
  state->ownChanges = ownChanges;
  state->lastWrite = std::chrono::steady_clock::now();
  const std::chrono::milliseconds interval{std::max<int64_t>(1, settings_.commentIntervalMs)};
  // Called again and again by the HTTP server until the sink is done or false is returned. Each
  // call makes one pass: collect, write, then wait.
  return [this, state, interval](std::size_t, httplib::DataSink& sink) {
    StreamState& s = *state;
    std::string out;
    // The first bytes tell the client it is subscribed before any change comes.
    if (!s.greeted) out += api::FormatSseComment("subscribed");
    s.greeted = true;
    // Collect runs first, so changes already stored are still sent when the stream has been ended.
    const bool ends = Collect(store_, s, out) || s.subscription->Ended();
    auto now = std::chrono::steady_clock::now();
    if (out.empty() && !ends && now - s.lastWrite >= interval) out = api::FormatSseComment("still here");
    if (!out.empty()) {
      if (!sink.write(out.data(), out.size())) return false;
      s.lastWrite = now;
    }
    if (ends) {
      sink.done();
      return true;
    }
    auto untilComment = std::chrono::duration_cast<std::chrono::milliseconds>(s.lastWrite + interval - now);
    // With a 15000 ms interval, a write 14900 ms ago waits 100 ms and one 2000 ms ago is cut from
    // 13000 to 250. The lower bound keeps a remainder under a millisecond from becoming no wait at
    // all.
    s.subscription->Wait(std::clamp(untilComment, std::chrono::milliseconds{1}, kLongestWait));
    return true;
  };
}

}  // namespace services::server::lobby
