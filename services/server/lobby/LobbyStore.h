#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "services/api/Events.h"
#include "services/api/Records.h"
#include "services/api/Result.h"

// Where the lobbies live. Every operation here is one whole lobby rule, checked and applied
// atomically for its lobby (and for the one-lobby-per-player index), so the routes stay the same
// whether the lobbies sit in this process or in a store several server nodes share.
namespace services::server::lobby {

struct LobbySettings {
  // Without a host heartbeat this long a lobby is left out of queries and quick joins...
  int64_t inactiveAfterMs = 30'000;
  // ...and after being inactive this much longer it is deleted.
  int64_t deleteAfterInactiveMs = 3'600'000;
  // Versions a stream can resume from; an older Last-Event-ID is answered with a resync.
  std::size_t historyLength = 256;
  // A deleted lobby's last events stay readable this long, for streams still catching up.
  int64_t deletedKeptMs = 5 * 60'000;
};

// One event as the store keeps it: the change set, and who made it and who went with it, so each
// stream can choose what its member is sent.
struct StoredEvent {
  api::LobbyChange change;            // change.version is the event's id
  std::string actorId;                // "" for the server's own changes (inactivity)
  std::vector<std::string> leftIds;   // members who left with this change
  std::vector<std::string> kickedIds; // those of them the host removed
};

struct EventsAfter {
  bool found = false;   // the lobby exists, or was deleted not long ago
  bool tooOld = false;  // the version asked for is no longer kept (or never was)
  std::uint64_t version = 0;  // the lobby's version now
  std::vector<StoredEvent> events;  // after the version asked for, in order
};

struct Done {};

class LobbyStore {
 public:
  // Told the lobby's id after each change, outside any lock of the store.
  using ChangeListener = std::function<void(const std::string& lobbyId)>;

  virtual ~LobbyStore() = default;

  // Passwords arrive in the clear and leave the store only as Argon2id hashes.
  virtual api::Result<api::LobbyRecord> Create(const std::string& playerId, const api::CreateLobbyRequest& request,
                                               int64_t nowMs) = 0;
  virtual api::Result<api::LobbyRecord> Join(const std::string& lobbyId, const std::string& playerId,
                                             const api::JoinLobbyRequest& request, int64_t nowMs) = 0;
  virtual api::Result<api::LobbyRecord> JoinByCode(const std::string& playerId, const api::JoinByCodeRequest& request,
                                                   int64_t nowMs) = 0;
  virtual api::Result<api::LobbyRecord> QuickJoin(const std::string& playerId, const api::QuickJoinRequest& request,
                                                  int64_t nowMs) = 0;
  // Open lobbies as non-members see them.
  virtual api::Result<api::QueryResponse> Query(const api::QueryRequest& request, int64_t nowMs) = 0;
  // The whole lobby, for its members only.
  virtual api::Result<api::LobbyRecord> Get(const std::string& lobbyId, const std::string& playerId) = 0;
  virtual api::Result<api::LobbyRecord> UpdateLobby(const std::string& lobbyId, const std::string& playerId,
                                                    const api::UpdateLobbyRequest& request, int64_t nowMs) = 0;
  virtual api::Result<api::LobbyRecord> UpdatePlayer(const std::string& lobbyId, const std::string& playerId,
                                                     const std::string& targetId,
                                                     const api::UpdatePlayerRequest& request, int64_t nowMs) = 0;
  // A member leaves (targetId == playerId) or the host removes another.
  virtual api::Result<Done> RemovePlayer(const std::string& lobbyId, const std::string& playerId,
                                         const std::string& targetId, int64_t nowMs) = 0;
  virtual api::Result<Done> Delete(const std::string& lobbyId, const std::string& playerId, int64_t nowMs) = 0;
  virtual api::Result<Done> Heartbeat(const std::string& lobbyId, const std::string& playerId, int64_t nowMs) = 0;

  // Deletes lobbies inactive for too long and forgets long-deleted ones; how many it deleted.
  virtual std::size_t Sweep(int64_t nowMs) = 0;
  // The kept events after `version`.
  virtual EventsAfter ReadEvents(const std::string& lobbyId, std::uint64_t version) = 0;
  virtual void SetChangeListener(ChangeListener listener) = 0;
  // Live lobbies, deleted ones not counted.
  virtual std::size_t Count() = 0;
};

}  // namespace services::server::lobby
