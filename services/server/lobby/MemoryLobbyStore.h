/*
 * Declares a lobby store that lives in memory: lobbies are keyed by id, and two side maps lead
 * from a join code or a player back to that id. A join can come by id, by code or by open search,
 * and JoinVia takes that choice as a function to run under the lock. Each lobby keeps its recent
 * events beside it, which ReadEvents is asked for by version. A deleted lobby stays for a while
 * with its events, so a lookup has to tell live entries from deleted ones.
 */
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <shared_mutex>

#include "services/server/lobby/WriterFirstMutex.h"
#include <string>
#include <unordered_map>

#include "services/server/lobby/LobbyRules.h"
#include "services/server/lobby/LobbyStore.h"

namespace services::server::lobby {

// The lobbies of one server process. One reader-writer lock covers them all: queries and reads
// share it, changes take it alone, and the slow password work happens outside it.
class MemoryLobbyStore final : public LobbyStore {
 public:
  explicit MemoryLobbyStore(LobbySettings settings = {});

  api::Result<api::LobbyRecord> Create(const std::string& playerId, const api::CreateLobbyRequest& request,
                                       int64_t nowMs) override;
  api::Result<api::LobbyRecord> Join(const std::string& lobbyId, const std::string& playerId,
                                     const api::JoinLobbyRequest& request, int64_t nowMs) override;
  api::Result<api::LobbyRecord> JoinByCode(const std::string& playerId, const api::JoinByCodeRequest& request,
                                           int64_t nowMs) override;
  api::Result<api::LobbyRecord> QuickJoin(const std::string& playerId, const api::QuickJoinRequest& request,
                                          int64_t nowMs) override;
  api::Result<api::QueryResponse> Query(const api::QueryRequest& request, int64_t nowMs) override;
  api::Result<api::LobbyRecord> Get(const std::string& lobbyId, const std::string& playerId) override;
  api::Result<api::LobbyRecord> UpdateLobby(const std::string& lobbyId, const std::string& playerId,
                                            const api::UpdateLobbyRequest& request, int64_t nowMs) override;
  api::Result<api::LobbyRecord> UpdatePlayer(const std::string& lobbyId, const std::string& playerId,
                                             const std::string& targetId, const api::UpdatePlayerRequest& request,
                                             int64_t nowMs) override;
  api::Result<Done> RemovePlayer(const std::string& lobbyId, const std::string& playerId,
                                 const std::string& targetId, int64_t nowMs) override;
  api::Result<Done> Delete(const std::string& lobbyId, const std::string& playerId, int64_t nowMs) override;
  api::Result<Done> Heartbeat(const std::string& lobbyId, const std::string& playerId, int64_t nowMs) override;
  std::size_t Sweep(int64_t nowMs) override;
  EventsAfter ReadEvents(const std::string& lobbyId, std::uint64_t version) override;
  void SetChangeListener(ChangeListener listener) override;
  std::size_t Count() override;

 private:
  struct Entry {
    StoredLobby lobby;
    std::deque<StoredEvent> history;
    bool deleted = false;  // kept a while for its last events
    // Has a meaning only while `deleted` is set.
    int64_t deletedAtMs = 0;
  };
  // Finds the lobby a join goes to, under the lock: its id, or the refusal.
  using Resolver = std::function<api::Result<std::string>()>;

  api::Result<api::LobbyRecord> JoinVia(const std::string& playerId, const Resolver& resolve,
                                        const std::optional<std::string>& password, const api::PlayerData& data,
                                        bool anyOpenLobby, int64_t nowMs);
  // The pointer leads into the map's own node: adding other lobbies does not move it, but erasing
  // this one ends it. Use it only while the lock is held.
  Entry* FindLive(const std::string& lobbyId);
  // The lobby, with the caller as one of its members; else the refusal.
  api::Result<Entry*> FindAsMember(const std::string& lobbyId, const std::string& playerId);
  void Record(Entry& entry, api::LobbyChange change, const std::string& actorId,
              std::vector<std::string> leftIds = {}, std::vector<std::string> kickedIds = {});
  void Bury(Entry& entry, const std::string& actorId, int64_t nowMs);
  void Tell(const std::string& lobbyId);

  LobbySettings settings_;
  // Not recursive, even for readers: a thread that already shares the lock and asks to share it
  // again can wait forever behind a writer that queued in between.
  WriterFirstMutex mutex_;
  std::unordered_map<std::string, Entry> lobbies_;
  std::unordered_map<std::string, std::string> byCode_;    // live lobbies only
  std::unordered_map<std::string, std::string> byPlayer_;  // a player's one lobby
  // Kept apart from `lobbies_.size()`, which also counts entries marked deleted: five entries with
  // two of them deleted make three live ones.
  std::size_t live_ = 0;

  // Separate from `mutex_`, so the listener can be guarded without holding up the lobby calls.
  std::mutex listenerMutex_;
  ChangeListener listener_;
};

}  // namespace services::server::lobby
