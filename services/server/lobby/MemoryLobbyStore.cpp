/*
 * Keeps the lobbies of one process in maps behind a shared mutex, with indexes from join code and
 * from player to lobby. Operations that involve a password check the rules under a shared lock,
 * hash or verify with no lock held, then check again under an exclusive lock, as the lobby may
 * have moved on meanwhile. A change to an existing record goes into the lobby's history under that
 * lock, and the listener is told after its release. Deleted lobbies stay as marked entries, out of
 * both indexes, until Sweep erases them.
 */
#include "services/server/lobby/MemoryLobbyStore.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "services/api/Limits.h"
#include "services/server/Secrets.h"
#include "services/server/lobby/Passwords.h"

namespace services::server::lobby {

namespace {

// A join can lose a race with a change of the lobby it checked (its password, its last free
// place); it looks again this many times before it gives up.
constexpr int kJoinAttempts = 3;
constexpr std::size_t kLobbyIdBytes = 16;

api::Error Refusal(api::ErrorCode code) { return {code, std::string(api::DescribeError(code))}; }

api::Error NoMemoryForPassword() {
  return {api::ErrorCode::Internal, "the server cannot hash a password now; try again"};
}

}  // namespace

MemoryLobbyStore::MemoryLobbyStore(LobbySettings settings) : settings_(settings) {}

// Needs mutex_ held, and the pointer must not outlive that lock, since Sweep may erase the entry.
// A deleted lobby still in the map counts as absent.
MemoryLobbyStore::Entry* MemoryLobbyStore::FindLive(const std::string& lobbyId) {
  auto at = lobbies_.find(lobbyId);
  return at == lobbies_.end() || at->second.deleted ? nullptr : &at->second;
}

api::Result<MemoryLobbyStore::Entry*> MemoryLobbyStore::FindAsMember(const std::string& lobbyId,
                                                                     const std::string& playerId) {
  Entry* entry = FindLive(lobbyId);
  if (entry == nullptr) return Refusal(api::ErrorCode::LobbyNotFound);
  if (FindMember(entry->lobby.record, playerId) == nullptr) return Refusal(api::ErrorCode::NotAMember);
  return entry;
}

// Needs the exclusive lock. Past historyLength the oldest event goes: with 256, the 257th drops
// the first. At least one is kept even for a length of 0, so the latest event, such as a deletion,
// can still be read.
void MemoryLobbyStore::Record(Entry& entry, api::LobbyChange change, const std::string& actorId,
                              std::vector<std::string> leftIds, std::vector<std::string> kickedIds) {
  entry.history.push_back({std::move(change), actorId, std::move(leftIds), std::move(kickedIds)});
  while (entry.history.size() > std::max<std::size_t>(1, settings_.historyLength)) entry.history.pop_front();
}

// Turns a live lobby into a marked entry that ReadEvents can still serve. Call it once per lobby
// and under the exclusive lock, as each call lowers live_ and raises the version.
void MemoryLobbyStore::Bury(Entry& entry, const std::string& actorId, int64_t nowMs) {
  api::LobbyRecord& record = entry.lobby.record;
  api::LobbyChange deleted;
  deleted.version = ++record.version;
  deleted.deleted = true;
  std::vector<std::string> left;
  for (const api::PlayerRecord& player : record.players) left.push_back(player.id);
  Record(entry, std::move(deleted), actorId, std::move(left));
  // Frees the code and the members at once, so they can be used for another lobby while this entry
  // waits to be erased.
  byCode_.erase(record.lobbyCode);
  for (const api::PlayerRecord& player : record.players) {
    auto at = byPlayer_.find(player.id);
    // A player's index entry is dropped only if it still points to this lobby.
    if (at != byPlayer_.end() && at->second == record.id) byPlayer_.erase(at);
  }
  entry.deleted = true;
  entry.deletedAtMs = nowMs;
  --live_;
}

void MemoryLobbyStore::Tell(const std::string& lobbyId) {
  // The listener is copied so that it runs without listenerMutex_. Callers have let go of mutex_
  // by then, so it may call back into the store.
  ChangeListener listener;
  {
    std::lock_guard lock(listenerMutex_);
    listener = listener_;
  }
  if (listener) listener(lobbyId);
}

void MemoryLobbyStore::SetChangeListener(ChangeListener listener) {
  std::lock_guard lock(listenerMutex_);
  listener_ = std::move(listener);
}

std::size_t MemoryLobbyStore::Count() {
  std::shared_lock lock(mutex_);
  return live_;
}

api::Result<api::LobbyRecord> MemoryLobbyStore::Create(const std::string& playerId,
                                                       const api::CreateLobbyRequest& request, int64_t nowMs) {
  {
    // An early look that spares the cost of hashing. It proves nothing once the lock is gone, so
    // it is repeated below.
    std::shared_lock lock(mutex_);
    if (byPlayer_.contains(playerId)) return Refusal(api::ErrorCode::AlreadyInALobby);
  }
  if (auto error = CheckLobbyData(request.data)) return *error;
  std::string hash;
  if (request.password) {
    std::optional<std::string> hashed = Passwords::Hash(*request.password);
    if (!hashed) return NoMemoryForPassword();
    hash = std::move(*hashed);
  }
  std::unique_lock lock(mutex_);
  if (byPlayer_.contains(playerId)) return Refusal(api::ErrorCode::AlreadyInALobby);
  std::string id;
  // Ids of deleted lobbies still in the map are avoided too, while the code below needs to differ
  // only from those of live lobbies.
  do id = Secrets::RandomText(kLobbyIdBytes);
  while (lobbies_.contains(id));
  std::string code;
  do code = Secrets::RandomCode(api::kCodeLength, api::kCodeAlphabet);
  while (byCode_.contains(code));
  // Nothing is stored before this point, so a refusal leaves no trace. The history starts empty at
  // version 1, without an event for the creation.
  Entry& entry = lobbies_[id];
  entry.lobby = NewLobby(id, code, playerId, request, std::move(hash), nowMs);
  byCode_.emplace(code, id);
  byPlayer_.emplace(playerId, id);
  ++live_;
  return entry.lobby.record;
}

// The shared path of the three joins: resolve names a lobby, its password is verified unlocked,
// and the player is added if the lobby still accepts them. resolve runs afresh on each attempt
// with mutex_ already held, so it must not lock it, and it must return a live lobby.
api::Result<api::LobbyRecord> MemoryLobbyStore::JoinVia(const std::string& playerId, const Resolver& resolve,
                                                        const std::optional<std::string>& password,
                                                        const api::PlayerData& data, bool anyOpenLobby,
                                                        int64_t nowMs) {
  for (int attempt = 0; attempt < kJoinAttempts; ++attempt) {
    std::string lobbyId;
    std::string hash;
    {
      std::shared_lock lock(mutex_);
      if (byPlayer_.contains(playerId)) return Refusal(api::ErrorCode::AlreadyInALobby);
      api::Result<std::string> found = resolve();
      if (!found) return found.error();
      lobbyId = *found;
      const Entry& entry = lobbies_.at(lobbyId);
      if (auto refusal = JoinRefusal(entry.lobby)) return *refusal;
      // The copy serves both for verifying outside the lock and for noticing later that the
      // password was changed.
      hash = entry.lobby.passwordHash;
    }
    // Argon2id is slow by design, so it runs unlocked. A password given for a lobby without one is
    // ignored.
    if (!hash.empty()) {
      if (!password) return Refusal(api::ErrorCode::PasswordMissing);
      if (!Passwords::Matches(hash, *password)) return Refusal(api::ErrorCode::PasswordIncorrect);
    }
    api::LobbyRecord joined;
    {
      std::unique_lock lock(mutex_);
      if (byPlayer_.contains(playerId)) return Refusal(api::ErrorCode::AlreadyInALobby);
      Entry* entry = FindLive(lobbyId);
      // Gone, or its password changed, since it was looked at: look again.
      if (entry == nullptr || entry->lobby.passwordHash != hash) continue;
      // The lobby may have filled up or been locked since. A join of a named lobby reports that; a
      // quick join lets resolve pick again.
      if (auto refusal = JoinRefusal(entry->lobby)) {
        if (anyOpenLobby) continue;
        return *refusal;
      }
      const StoredLobby before = entry->lobby;
      AddMember(entry->lobby, playerId, data, nowMs);
      std::optional<api::LobbyChange> change = Stamp(entry->lobby, before, nowMs);
      Record(*entry, std::move(*change), playerId);
      byPlayer_.emplace(playerId, lobbyId);
      joined = entry->lobby.record;
    }
    Tell(lobbyId);
    return joined;
  }
  return Refusal(anyOpenLobby ? api::ErrorCode::NoOpenLobby : api::ErrorCode::LobbyNotFound);
}

api::Result<api::LobbyRecord> MemoryLobbyStore::Join(const std::string& lobbyId, const std::string& playerId,
                                                     const api::JoinLobbyRequest& request, int64_t nowMs) {
  auto resolve = [&]() -> api::Result<std::string> {
    // Checked here because JoinVia looks the id up with at(), which throws for an unknown id and
    // would also find a deleted lobby.
    if (FindLive(lobbyId) == nullptr) return Refusal(api::ErrorCode::LobbyNotFound);
    return lobbyId;
  };
  return JoinVia(playerId, resolve, request.password, request.player.data, false, nowMs);
}

api::Result<api::LobbyRecord> MemoryLobbyStore::JoinByCode(const std::string& playerId,
                                                           const api::JoinByCodeRequest& request, int64_t nowMs) {
  auto resolve = [&]() -> api::Result<std::string> {
    // Bury removes codes, so a code found here belongs to a live lobby.
    auto at = byCode_.find(request.code);
    if (at == byCode_.end()) return Refusal(api::ErrorCode::LobbyCodeNotFound);
    return at->second;
  };
  return JoinVia(playerId, resolve, request.password, request.player.data, false, nowMs);
}

api::Result<api::LobbyRecord> MemoryLobbyStore::QuickJoin(const std::string& playerId,
                                                          const api::QuickJoinRequest& request, int64_t nowMs) {
  if (auto error = CheckFilters(request.filters)) return *error;
  // The fullest open lobby first, so that matches start sooner; a quick join carries no password.
  auto resolve = [&]() -> api::Result<std::string> {
    const Entry* best = nullptr;
    for (const auto& [id, entry] : lobbies_) {
      // Password lobbies are passed over, since JoinVia would refuse them with PasswordMissing.
      if (entry.deleted || !entry.lobby.passwordHash.empty() || !IsOpen(entry.lobby, nowMs, settings_)) continue;
      if (!MatchesFilters(entry.lobby.record, request.filters)) continue;
      // Pairs compare by slots first, then id: (1, "b") beats (3, "a"), and equal slots go to the
      // smaller id whatever the map order.
      const auto rank = [](const Entry& e) { return std::pair(e.lobby.record.availableSlots, e.lobby.record.id); };
      if (best == nullptr || rank(entry) < rank(*best)) best = &entry;
    }
    if (best == nullptr) return Refusal(api::ErrorCode::NoOpenLobby);
    return best->lobby.record.id;
  };
  return JoinVia(playerId, resolve, std::nullopt, request.player.data, true, nowMs);
}

api::Result<api::QueryResponse> MemoryLobbyStore::Query(const api::QueryRequest& request, int64_t nowMs) {
  if (auto error = CheckFilters(request.filters)) return *error;
  // Held to the end, since the candidates point at records inside lobbies_.
  std::shared_lock lock(mutex_);
  struct Candidate {
    const api::LobbyRecord* lobby;
    std::optional<double> key;
  };
  std::vector<Candidate> found;
  for (const auto& [id, entry] : lobbies_) {
    if (entry.deleted || !IsOpen(entry.lobby, nowMs, settings_)) continue;
    if (!MatchesFilters(entry.lobby.record, request.filters)) continue;
    found.push_back({&entry.lobby.record, request.order ? FieldValue(entry.lobby.record, request.order->field)
                                                        : std::nullopt});
  }
  const bool descending = request.order && request.order->descending;
  // By the order's field with unset slots last, then the most recently changed first.
  auto before = [descending](const Candidate& a, const Candidate& b) {
    // Decided before the direction is looked at, so unset slots come last in descending order too.
    if (a.key.has_value() != b.key.has_value()) return a.key.has_value();
    if (a.key && *a.key != *b.key) return descending ? *a.key > *b.key : *a.key < *b.key;
    if (a.lobby->lastUpdated != b.lobby->lastUpdated) return a.lobby->lastUpdated > b.lobby->lastUpdated;
    // Ids are unique, so no two lobbies tie and the order does not depend on the map.
    return a.lobby->id < b.lobby->id;
  };
  const std::size_t count = std::min(found.size(), static_cast<std::size_t>(request.count));
  // Only the first `count` places need sorting: with 40 found and 10 asked for, the other 30 stay
  // unordered and are not copied.
  std::partial_sort(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(count), found.end(), before);
  api::QueryResponse response;
  response.results.reserve(count);
  for (std::size_t i = 0; i < count; ++i) response.results.push_back(ForOutsiders(*found[i].lobby));
  return response;
}

api::Result<api::LobbyRecord> MemoryLobbyStore::Get(const std::string& lobbyId, const std::string& playerId) {
  std::shared_lock lock(mutex_);
  api::Result<Entry*> entry = FindAsMember(lobbyId, playerId);
  if (!entry) return entry.error();
  return (*entry)->lobby.record;
}

api::Result<api::LobbyRecord> MemoryLobbyStore::UpdateLobby(const std::string& lobbyId, const std::string& playerId,
                                                            const api::UpdateLobbyRequest& request, int64_t nowMs) {
  // Run under each of the two locks: first to refuse before hashing, then because host and
  // membership may have changed meanwhile.
  auto hostOnly = [&]() -> std::optional<api::Error> {
    api::Result<Entry*> entry = FindAsMember(lobbyId, playerId);
    if (!entry) return entry.error();
    if ((*entry)->lobby.record.hostId != playerId) return Refusal(api::ErrorCode::NotTheHost);
    return std::nullopt;
  };
  {
    std::shared_lock lock(mutex_);
    if (auto refusal = hostOnly()) return *refusal;
  }
  std::optional<std::string> newHash;
  if (request.password && !request.password->empty()) {
    newHash = Passwords::Hash(*request.password);
    if (!newHash) return NoMemoryForPassword();
  }
  api::LobbyRecord updated;
  bool changed = false;
  {
    std::unique_lock lock(mutex_);
    if (auto refusal = hostOnly()) return *refusal;
    Entry& entry = *FindLive(lobbyId);
    // Worked on as a copy, since ApplyLobbyUpdate can fail after changing part of it; the stored
    // lobby is replaced only on success.
    StoredLobby next = entry.lobby;
    if (auto error = ApplyLobbyUpdate(next, request, newHash)) return *error;
    // No difference means no new version, event or notice, and the caller gets the record as it
    // stands.
    if (std::optional<api::LobbyChange> change = Stamp(next, entry.lobby, nowMs)) {
      entry.lobby = std::move(next);
      Record(entry, std::move(*change), playerId);
      changed = true;
    }
    updated = entry.lobby.record;
  }
  if (changed) Tell(lobbyId);
  return updated;
}

api::Result<api::LobbyRecord> MemoryLobbyStore::UpdatePlayer(const std::string& lobbyId, const std::string& playerId,
                                                             const std::string& targetId,
                                                             const api::UpdatePlayerRequest& request, int64_t nowMs) {
  api::LobbyRecord updated;
  bool changed = false;
  {
    std::unique_lock lock(mutex_);
    api::Result<Entry*> found = FindAsMember(lobbyId, playerId);
    if (!found) return found.error();
    // Members change just their own data; the host gets no exception.
    if (targetId != playerId) return Refusal(api::ErrorCode::NotThatPlayer);
    Entry& entry = **found;
    StoredLobby next = entry.lobby;
    auto member = std::find_if(next.record.players.begin(), next.record.players.end(),
                               [&](const api::PlayerRecord& p) { return p.id == playerId; });
    if (auto error = ApplyPlayerUpdate(*member, request, nowMs)) return *error;
    if (std::optional<api::LobbyChange> change = Stamp(next, entry.lobby, nowMs)) {
      entry.lobby = std::move(next);
      Record(entry, std::move(*change), playerId);
      changed = true;
    }
    updated = entry.lobby.record;
  }
  if (changed) Tell(lobbyId);
  return updated;
}

api::Result<Done> MemoryLobbyStore::RemovePlayer(const std::string& lobbyId, const std::string& playerId,
                                                 const std::string& targetId, int64_t nowMs) {
  {
    std::unique_lock lock(mutex_);
    api::Result<Entry*> found = FindAsMember(lobbyId, playerId);
    if (!found) return found.error();
    Entry& entry = **found;
    if (FindMember(entry.lobby.record, targetId) == nullptr) return Refusal(api::ErrorCode::PlayerNotFound);
    const bool kick = targetId != playerId;
    if (kick && entry.lobby.record.hostId != playerId) return Refusal(api::ErrorCode::NotTheHost);
    const StoredLobby before = entry.lobby;
    RemoveMember(entry.lobby, targetId, nowMs);
    std::optional<api::LobbyChange> change = Stamp(entry.lobby, before, nowMs);
    // A kicked player is named in both lists, one who leaves in the first alone.
    Record(entry, std::move(*change), playerId, {targetId}, kick ? std::vector{targetId} : std::vector<std::string>{});
    byPlayer_.erase(targetId);
    // The last leave makes two events: from version 5, the leave is 6 and the deletion 7. One
    // notice covers both, as ReadEvents returns everything after a given version.
    if (entry.lobby.record.players.empty()) Bury(entry, playerId, nowMs);
  }
  Tell(lobbyId);
  return Done{};
}

api::Result<Done> MemoryLobbyStore::Delete(const std::string& lobbyId, const std::string& playerId, int64_t nowMs) {
  {
    std::unique_lock lock(mutex_);
    api::Result<Entry*> found = FindAsMember(lobbyId, playerId);
    if (!found) return found.error();
    if ((*found)->lobby.record.hostId != playerId) return Refusal(api::ErrorCode::NotTheHost);
    Bury(**found, playerId, nowMs);
  }
  Tell(lobbyId);
  return Done{};
}

api::Result<Done> MemoryLobbyStore::Heartbeat(const std::string& lobbyId, const std::string& playerId,
                                              int64_t nowMs) {
  std::unique_lock lock(mutex_);
  api::Result<Entry*> found = FindAsMember(lobbyId, playerId);
  if (!found) return found.error();
  if ((*found)->lobby.record.hostId != playerId) return Refusal(api::ErrorCode::NotTheHost);
  // Liveness is the server's own business: the record does not move, so no event goes out.
  (*found)->lobby.lastHeartbeatMs = nowMs;
  return Done{};
}

std::size_t MemoryLobbyStore::Sweep(int64_t nowMs) {
  std::vector<std::string> deleted;
  {
    std::unique_lock lock(mutex_);
    for (auto at = lobbies_.begin(); at != lobbies_.end();) {
      Entry& entry = at->second;
      if (entry.deleted) {
        if (nowMs - entry.deletedAtMs > settings_.deletedKeptMs) {
          // erase returns the next entry, so the step at the loop's end must be skipped.
          at = lobbies_.erase(at);
          continue;
        }
      } else if (IsPastDeletion(entry.lobby, nowMs, settings_)) {
        // The empty actor marks the server's own doing. The entry is kept for deletedKeptMs from
        // now, so a later sweep erases it.
        Bury(entry, "", nowMs);
        deleted.push_back(at->first);
      }
      ++at;
    }
  }
  for (const std::string& id : deleted) Tell(id);
  return deleted.size();
}

EventsAfter MemoryLobbyStore::ReadEvents(const std::string& lobbyId, std::uint64_t version) {
  std::shared_lock lock(mutex_);
  EventsAfter out;
  auto at = lobbies_.find(lobbyId);
  if (at == lobbies_.end()) return out;
  const Entry& entry = at->second;
  out.found = true;
  out.version = entry.lobby.record.version;
  // With an empty history the oldest readable event is the next one to come, so a new lobby at
  // version 1 accepts 1 and gives nothing, but calls 0 too old.
  const std::uint64_t oldest = entry.history.empty() ? out.version + 1 : entry.history.front().change.version;
  // With events 5 to 9 kept, 4 gets all five and 9 none; 3 is too old because event 4 is gone, and
  // 10 was never reached.
  if (version > out.version || version + 1 < oldest) {
    out.tooOld = true;
    return out;
  }
  for (const StoredEvent& event : entry.history) {
    if (event.change.version > version) out.events.push_back(event);
  }
  return out;
}

}  // namespace services::server::lobby
