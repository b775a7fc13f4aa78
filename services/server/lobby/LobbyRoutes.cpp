/*
 * Maps the lobby HTTP calls onto LobbyStore and opens the event stream. Each handler takes the
 * caller's id from the call, reads the body where there is one, and turns the store's Result into
 * JSON or a thrown ServiceError. The stream route goes further: it looks the lobby up, registers a
 * Subscription and leaves the response to the writer from EventStreams. The handlers keep
 * references, so the LobbyService must outlive the routes.
 */
#include <httplib.h>

#include <charconv>

#include "services/api/Records.h"
#include "services/server/Routes.h"
#include "services/server/lobby/LobbyService.h"

namespace services::server::lobby {

namespace {

// Lobby and player ids in paths; anything else finds no lobby rather than no route.
constexpr const char* kLobby = "/v1/lobbies/([^/]+)";
constexpr int kStreamRetryAfterSeconds = 15;

// Turns a failed Result into the exception, so the handlers only spell out the successful path.
template <class T>
T Unwrap(api::Result<T> result) {
  if (!result) throw ServiceError(result.error());
  return std::move(result).value();
}

api::Json Answer(api::Result<api::LobbyRecord> result) { return api::ToJson(Unwrap(std::move(result))); }

// A call with nothing to report answers with an empty JSON object.
api::Json Answer(api::Result<Done> result) {
  Unwrap(std::move(result));
  return api::Json::object();
}

std::string Path(const char* tail) { return std::string(kLobby) + tail; }

// Last-Event-ID: the version the member was sent last.
std::optional<std::uint64_t> ResumeFrom(const Call& call) {
  std::optional<std::string> header = call.Header("Last-Event-ID");
  if (!header) return std::nullopt;
  std::uint64_t version = 0;
  const char* end = header->data() + header->size();
  auto [at, error] = std::from_chars(header->data(), end, version);
  // The whole header has to be a number: "12" resumes after version 12, while "12x" stops short of
  // the end and is refused. An empty value, a minus sign and a number too large for 64 bits are
  // refused too.
  if (header->empty() || error != std::errc{} || at != end) {
    throw ServiceError(api::ErrorCode::InvalidField, "Last-Event-ID: not a lobby version");
  }
  return version;
}

void AddStreamRoute(Router& routes, LobbyService& lobbies) {
  routes.AddStream(Method::Get, Path("/events"), RouteRules::SignedIn(), [&lobbies](Call& call, httplib::Response& res) {
    const std::string lobbyId = call.PathPart(0);
    // Asked before anything is opened, so a lookup that fails is answered as an ordinary error and
    // takes up no stream.
    api::LobbyRecord lobby = Unwrap(lobbies.store().Get(lobbyId, call.playerId));
    // Without a header the stream starts from the version just read. A change made between this
    // lookup and Open is not lost, since the writer reads from the store everything after `from`.
    const std::uint64_t from = ResumeFrom(call).value_or(lobby.version);
    const bool ownChanges = call.http.get_param_value("ownChanges") == "1";
    std::shared_ptr<Subscription> subscription = lobbies.streams().Open(lobbyId, call.playerId);
    // Has to be settled before the response is set up as a stream, while an error can still be the
    // answer.
    if (!subscription) {
      throw ServiceError(api::ErrorCode::RateLimited, "the server has no room for another event stream now",
                         kStreamRetryAfterSeconds);
    }
    res.status = 200;
    res.set_header("Cache-Control", "no-cache");
    // The subscription passes into the writer's state, so it lives as long as the response keeps
    // that writer and leaves the registry when the writer is dropped.
    res.set_chunked_content_provider("text/event-stream",
                                     lobbies.streams().Writer(std::move(subscription), from, ownChanges));
  });
}

}  // namespace

void AddLobbyRoutes(Router& routes, LobbyService& lobbies) {
  LobbyStore& store = lobbies.store();
  // For the routes whose handlers call ReadBody.
  auto withBody = [](CallKind kind) { return RouteRules::SignedIn(kind, true); };

  // The id in kLobby would match "query" as well, but kLobby by itself is registered only for Get,
  // Patch and Delete, so the fixed Post paths do not clash with it.
  routes.Add(Method::Post, "/v1/lobbies/query", withBody(CallKind::Query), [&store](Call& call) {
    return api::ToJson(Unwrap(store.Query(ReadBody<api::QueryRequest>(call), call.nowMs)));
  });
  routes.Add(Method::Post, "/v1/lobbies/join-by-code", withBody(CallKind::Join), [&store](Call& call) {
    return Answer(store.JoinByCode(call.playerId, ReadBody<api::JoinByCodeRequest>(call), call.nowMs));
  });
  routes.Add(Method::Post, "/v1/lobbies/quick-join", withBody(CallKind::QuickJoin), [&store](Call& call) {
    return Answer(store.QuickJoin(call.playerId, ReadBody<api::QuickJoinRequest>(call), call.nowMs));
  });
  routes.Add(Method::Post, "/v1/lobbies", withBody(CallKind::Create), [&store](Call& call) {
    return Answer(store.Create(call.playerId, ReadBody<api::CreateLobbyRequest>(call), call.nowMs));
  });
  routes.Add(Method::Post, Path("/join"), withBody(CallKind::Join), [&store](Call& call) {
    return Answer(store.Join(call.PathPart(0), call.playerId, ReadBody<api::JoinLobbyRequest>(call), call.nowMs));
  });
  routes.Add(Method::Get, kLobby, RouteRules::SignedIn(CallKind::Get), [&store](Call& call) {
    return Answer(store.Get(call.PathPart(0), call.playerId));
  });
  routes.Add(Method::Patch, kLobby, withBody(CallKind::UpdateLobby), [&store](Call& call) {
    return Answer(
        store.UpdateLobby(call.PathPart(0), call.playerId, ReadBody<api::UpdateLobbyRequest>(call), call.nowMs));
  });
  // Deleting a lobby goes under the same call kind as removing a player.
  routes.Add(Method::Delete, kLobby, RouteRules::SignedIn(CallKind::Leave), [&store](Call& call) {
    return Answer(store.Delete(call.PathPart(0), call.playerId, call.nowMs));
  });
  // Two ids meet here: the token's player is the one asking, and the second path part is the
  // player to change. The store is given both, as it is for the removal below.
  routes.Add(Method::Patch, Path("/players/([^/]+)"), withBody(CallKind::UpdatePlayer), [&store](Call& call) {
    return Answer(store.UpdatePlayer(call.PathPart(0), call.playerId, call.PathPart(1),
                                     ReadBody<api::UpdatePlayerRequest>(call), call.nowMs));
  });
  routes.Add(Method::Delete, Path("/players/([^/]+)"), RouteRules::SignedIn(CallKind::Leave), [&store](Call& call) {
    return Answer(store.RemovePlayer(call.PathPart(0), call.playerId, call.PathPart(1), call.nowMs));
  });
  // Takes no body: the path and the token say all the store needs.
  routes.Add(Method::Post, Path("/heartbeat"), RouteRules::SignedIn(CallKind::Heartbeat), [&store](Call& call) {
    return Answer(store.Heartbeat(call.PathPart(0), call.playerId, call.nowMs));
  });
  AddStreamRoute(routes, lobbies);
}

}  // namespace services::server::lobby
