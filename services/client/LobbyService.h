#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/routine/Task.h"
#include "services/api/Events.h"
#include "services/api/Records.h"
#include "services/client/EventStream.h"

namespace services::client {

class HttpTransport;

// What a lobby's event stream tells, each on the main thread. A change set comes whole; the
// lobby's end, a kick and a resync (the stream lost its place: fetch the lobby again) have
// handlers of their own.
struct LobbyEventCallbacks {
  std::function<void(const api::LobbyChange&)> LobbyChanged;
  std::function<void()> LobbyDeleted;
  std::function<void()> KickedFromLobby;
  std::function<void(std::uint64_t version)> Resynced;
  std::function<void(StreamState)> ConnectionStateChanged;
};

// One lobby's events, from Start until Stop or destruction. A dropped link is made again from
// the last version seen, so no change is lost or told twice.
class LobbyEventSubscription {
 public:
  // With `afterVersion`, the stream starts after that version of the lobby, so nothing that
  // happened since the caller read it is missed; without, it starts with what comes next.
  LobbyEventSubscription(HttpTransport& transport, const std::string& lobbyId, bool ownChanges,
                         LobbyEventCallbacks callbacks, std::optional<std::uint64_t> afterVersion = std::nullopt);
  void Start() { stream_.Start(); }
  void Stop() { stream_.Stop(); }
  StreamState State() const { return stream_.State(); }
  // The version of the last change handed on; 0 before the first.
  std::uint64_t LastVersion() const { return lastVersion_; }

 private:
  void Handle(const api::SseEvent& event);

  LobbyEventCallbacks callbacks_;
  std::uint64_t lastVersion_ = 0;
  std::vector<std::string> warned_;
  EventStream stream_;
};

struct CreateLobbyOptions {
  bool isPrivate = false;
  std::optional<std::string> password;
  api::PlayerData playerData;  // the creator's
  api::LobbyData data;
};

struct JoinLobbyOptions {
  std::optional<std::string> password;
  api::PlayerData playerData;
};

struct QuickJoinOptions {
  std::vector<api::Filter> filters;
  api::PlayerData playerData;
};

struct QueryLobbiesOptions {
  int count = 16;
  std::vector<api::Filter> filters;
  std::optional<api::QueryOrder> order;
};

// The lobby service: every call of the HTTP API, as tasks finished on the main thread. Errors
// arrive as ServiceException with the server's code and message; an id that is not one is
// refused as InvalidField before anything is sent. The transport must be signed in.
class LobbyService {
 public:
  explicit LobbyService(HttpTransport& transport) : transport_(transport) {}

  engine::Task<api::LobbyRecord> CreateLobby(std::string name, int maxPlayers, CreateLobbyOptions options);
  engine::Task<api::LobbyRecord> JoinLobbyById(std::string lobbyId, JoinLobbyOptions options);
  engine::Task<api::LobbyRecord> JoinLobbyByCode(std::string lobbyCode, JoinLobbyOptions options);
  engine::Task<api::LobbyRecord> QuickJoinLobby(QuickJoinOptions options);
  engine::Task<api::QueryResponse> QueryLobbies(QueryLobbiesOptions options);
  engine::Task<api::LobbyRecord> GetLobby(std::string lobbyId);
  engine::Task<api::LobbyRecord> UpdateLobby(std::string lobbyId, api::UpdateLobbyRequest request);
  engine::Task<api::LobbyRecord> UpdatePlayer(std::string lobbyId, std::string playerId, api::UpdatePlayerRequest request);
  // A player leaving, or the host removing another member.
  engine::Task<> RemovePlayer(std::string lobbyId, std::string playerId);
  engine::Task<> DeleteLobby(std::string lobbyId);
  engine::Task<> SendHeartbeat(std::string lobbyId);

  // Whether the player's own changes come back on their event streams too.
  void SetReportOwnChanges(bool report) { reportOwnChanges_ = report; }
  bool ReportsOwnChanges() const { return reportOwnChanges_; }
  // Subscribes at once; the subscription ends when it is stopped or destroyed.
  std::unique_ptr<LobbyEventSubscription> SubscribeToLobbyEvents(const std::string& lobbyId,
                                                                 LobbyEventCallbacks callbacks,
                                                                 std::optional<std::uint64_t> afterVersion = std::nullopt);

 private:
  HttpTransport& transport_;
  bool reportOwnChanges_ = false;
};

}  // namespace services::client
