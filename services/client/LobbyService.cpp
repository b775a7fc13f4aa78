/*
 * Translates lobby operations into calls on the transport, and a lobby's event stream into typed
 * callbacks. Operations on fixed routes build their request at once and use Call; those with an id
 * in the path use Run, so that the id is checked inside the job, before the path is sent. A
 * subscription wraps an EventStream, decodes each event in Handle and keeps the version last seen,
 * which follows the same numbering as the stream's event ids.
 */
#include "services/client/LobbyService.h"

#include <algorithm>
#include <variant>

#include "engine/log/Log.h"
#include "services/client/HttpTransport.h"
#include "services/client/ServiceException.h"

namespace services::client {

namespace {

// Ids go into paths: anything but the ids the services hand out could change what is asked.
void CheckId(const std::string& id, const char* what) {
  // The empty test is needed because all_of is true for an empty range, and an empty id would turn
  // "/v1/lobbies/ID" into "/v1/lobbies/". Characters such as '/', '?' and '%' fail, so an id can
  // neither add a path segment nor start a query.
  const bool ok = !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
  if (!ok) throw ServiceException(api::ErrorCode::InvalidField, std::string(what) + ": not an id the services gave");
}

std::string LobbyPath(const std::string& lobbyId) { return "/v1/lobbies/" + lobbyId; }

// Runs on the caller's thread, so a bad lobby id throws straight out of the subscription's
// constructor and not through a task. An afterVersion of 41 becomes the resume id "41"; version 0
// becomes "0", which still asks to resume, unlike no version at all.
EventStreamOptions EventsOf(const std::string& lobbyId, bool ownChanges, std::optional<std::uint64_t> afterVersion) {
  CheckId(lobbyId, "lobby id");
  EventStreamOptions options;
  options.path = LobbyPath(lobbyId) + "/events" + (ownChanges ? "?ownChanges=1" : "");
  // Event ids are lobby versions.
  if (afterVersion) options.lastEventId = std::to_string(*afterVersion);
  return options;
}

}  // namespace

LobbyEventSubscription::LobbyEventSubscription(HttpTransport& transport, const std::string& lobbyId, bool ownChanges,
                                               LobbyEventCallbacks callbacks,
                                               std::optional<std::uint64_t> afterVersion)
    : callbacks_(std::move(callbacks)),
      lastVersion_(afterVersion.value_or(0)),
      stream_(transport, EventsOf(lobbyId, ownChanges, afterVersion)) {
  // Both handlers are set before the stream starts, so no event or state change is missed. They
  // capture this, so the subscription must stay at one address while the stream can call them.
  stream_.OnEvent([this](const api::SseEvent& event) { Handle(event); });
  stream_.OnStateChanged([this](StreamState state) {
    if (callbacks_.ConnectionStateChanged) callbacks_.ConnectionStateChanged(state);
  });
}

void LobbyEventSubscription::Handle(const api::SseEvent& event) {
  api::Result<api::LobbyEvent> read = api::ReadLobbyEvent(event.event, event.data);
  if (!read) {
    // A newer server may send events this build does not know: noted once, never fatal.
    if (std::find(warned_.begin(), warned_.end(), event.event) == warned_.end()) {
      // Remembered by event name, so a known event with unreadable data is also logged just once.
      // lastVersion_ stays as it was, though the stream has already moved its own resume id past
      // the event.
      warned_.push_back(event.event);
      engine::Log::Warning("Lobby event '{}' was not understood: {}", event.event, read.error().message);
    }
    return;
  }
  std::visit(
      [this](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, api::LobbyChange>) {
          // Stored before the callback runs, so a callback that asks for the version gets the one
          // it is being told about. The resync branch keeps the same order.
          lastVersion_ = e.version;
          // A deletion never reaches LobbyChanged, even when no LobbyDeleted callback is set.
          if (e.deleted) {
            if (callbacks_.LobbyDeleted) callbacks_.LobbyDeleted();
          } else if (callbacks_.LobbyChanged) {
            callbacks_.LobbyChanged(e);
          }
        } else if constexpr (std::is_same_v<E, api::KickedEvent>) {
          // This event leaves lastVersion_ untouched.
          if (callbacks_.KickedFromLobby) callbacks_.KickedFromLobby();
        } else {
          // Every remaining alternative of the variant ends up here as a resync. A new event type
          // needs a branch of its own, or it will either fail to compile for want of a version or
          // be reported as Resynced.
          lastVersion_ = e.version;
          if (callbacks_.Resynced) callbacks_.Resynced(e.version);
        }
      },
      *read);
}

// The request is turned into JSON on the calling thread, so the job holds only the finished body
// and nothing of this service.
engine::Task<api::LobbyRecord> LobbyService::CreateLobby(std::string name, int maxPlayers, CreateLobbyOptions options) {
  api::CreateLobbyRequest request;
  request.name = std::move(name);
  request.maxPlayers = maxPlayers;
  request.isPrivate = options.isPrivate;
  request.password = std::move(options.password);
  request.player = api::JoiningPlayer{std::move(options.playerData)};
  request.data = std::move(options.data);
  return transport_.Call<api::LobbyRecord>(Method::Post, "/v1/lobbies", api::ToJson(request));
}

engine::Task<api::LobbyRecord> LobbyService::JoinLobbyById(std::string lobbyId, JoinLobbyOptions options) {
  // The job reaches transport_ through this, so the service must live until the job has run; the
  // same goes for the other operations that use Run.
  return transport_.Run([this, lobbyId = std::move(lobbyId), options = std::move(options)] {
    CheckId(lobbyId, "lobby id");
    // The options are copied, not moved: captures are const in a lambda that is not mutable.
    api::JoinLobbyRequest request{options.password, api::JoiningPlayer{options.playerData}};
    const std::string path = LobbyPath(lobbyId) + "/join";
    return HttpTransport::Read<api::LobbyRecord>(
        Method::Post, path, transport_.SendBlocking(Method::Post, path, api::ToJson(request), Auth::Bearer));
  });
}

engine::Task<api::LobbyRecord> LobbyService::JoinLobbyByCode(std::string lobbyCode, JoinLobbyOptions options) {
  // Codes are read in capitals; players type them any way.
  std::transform(lobbyCode.begin(), lobbyCode.end(), lobbyCode.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  // The code travels in the body, not in the path, so it needs no CheckId. "ab3x" is sent as
  // "AB3X".
  api::JoinByCodeRequest request{std::move(lobbyCode), std::move(options.password),
                                 api::JoiningPlayer{std::move(options.playerData)}};
  return transport_.Call<api::LobbyRecord>(Method::Post, "/v1/lobbies/join-by-code", api::ToJson(request));
}

engine::Task<api::LobbyRecord> LobbyService::QuickJoinLobby(QuickJoinOptions options) {
  // The braces fill the request's fields in their declared order, so reordering that struct means
  // changing this line too.
  api::QuickJoinRequest request{std::move(options.filters), api::JoiningPlayer{std::move(options.playerData)}};
  return transport_.Call<api::LobbyRecord>(Method::Post, "/v1/lobbies/quick-join", api::ToJson(request));
}

engine::Task<api::QueryResponse> LobbyService::QueryLobbies(QueryLobbiesOptions options) {
  api::QueryRequest request{options.count, std::move(options.filters), std::move(options.order)};
  // Sent as a POST although it only reads, with the count, filters and order in the body.
  return transport_.Call<api::QueryResponse>(Method::Post, "/v1/lobbies/query", api::ToJson(request));
}

engine::Task<api::LobbyRecord> LobbyService::GetLobby(std::string lobbyId) {
  return transport_.Run([this, lobbyId = std::move(lobbyId)] {
    CheckId(lobbyId, "lobby id");
    const std::string path = LobbyPath(lobbyId);
    // The path is passed twice: once for the request and once so that an answer that is not a
    // lobby record is reported with its route.
    return HttpTransport::Read<api::LobbyRecord>(Method::Get, path,
                                                 transport_.SendBlocking(Method::Get, path, std::nullopt, Auth::Bearer));
  });
}

engine::Task<api::LobbyRecord> LobbyService::UpdateLobby(std::string lobbyId, api::UpdateLobbyRequest request) {
  // The request is kept in the job and turned into JSON there, after the id has passed.
  return transport_.Run([this, lobbyId = std::move(lobbyId), request = std::move(request)] {
    CheckId(lobbyId, "lobby id");
    const std::string path = LobbyPath(lobbyId);
    return HttpTransport::Read<api::LobbyRecord>(
        Method::Patch, path, transport_.SendBlocking(Method::Patch, path, api::ToJson(request), Auth::Bearer));
  });
}

engine::Task<api::LobbyRecord> LobbyService::UpdatePlayer(std::string lobbyId, std::string playerId,
                                                         api::UpdatePlayerRequest request) {
  return transport_.Run([this, lobbyId = std::move(lobbyId), playerId = std::move(playerId), request = std::move(request)] {
    CheckId(lobbyId, "lobby id");
    // Both ids become path segments, so both are checked; with two bad ones the lobby id is the
    // one reported.
    CheckId(playerId, "player id");
    const std::string path = LobbyPath(lobbyId) + "/players/" + playerId;
    return HttpTransport::Read<api::LobbyRecord>(
        Method::Patch, path, transport_.SendBlocking(Method::Patch, path, api::ToJson(request), Auth::Bearer));
  });
}

engine::Task<> LobbyService::RemovePlayer(std::string lobbyId, std::string playerId) {
  return transport_.Run([this, lobbyId = std::move(lobbyId), playerId = std::move(playerId)] {
    CheckId(lobbyId, "lobby id");
    CheckId(playerId, "player id");
    // The answer is dropped, but a refusal or a lost connection still throws and fails the task.
    transport_.SendBlocking(Method::Delete, LobbyPath(lobbyId) + "/players/" + playerId, std::nullopt, Auth::Bearer);
  });
}

engine::Task<> LobbyService::DeleteLobby(std::string lobbyId) {
  return transport_.Run([this, lobbyId = std::move(lobbyId)] {
    CheckId(lobbyId, "lobby id");
    transport_.SendBlocking(Method::Delete, LobbyPath(lobbyId), std::nullopt, Auth::Bearer);
  });
}

engine::Task<> LobbyService::SendHeartbeat(std::string lobbyId) {
  return transport_.Run([this, lobbyId = std::move(lobbyId)] {
    CheckId(lobbyId, "lobby id");
    // Without a body no Content-Type header is set; the lobby is named by the path alone.
    transport_.SendBlocking(Method::Post, LobbyPath(lobbyId) + "/heartbeat", std::nullopt, Auth::Bearer);
  });
}

std::unique_ptr<LobbyEventSubscription> LobbyService::SubscribeToLobbyEvents(const std::string& lobbyId,
                                                                           LobbyEventCallbacks callbacks,
                                                                           std::optional<std::uint64_t> afterVersion) {
  auto subscription =
      std::make_unique<LobbyEventSubscription>(transport_, lobbyId, reportOwnChanges_, std::move(callbacks), afterVersion);
  // Starting the stream reports Subscribing at once on this thread, so ConnectionStateChanged may
  // run before the caller holds the returned pointer.
  subscription->Start();
  return subscription;
}

}  // namespace services::client
