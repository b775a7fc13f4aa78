/*
 * Makes the lobby service calls for one player, keeps the record of the lobby they are in and
 * feeds its events into the bound LocalLobby. The asynchronous calls run as coroutines on a shared
 * Core: they wait for their limiter, check that the manager is still there, call the service and
 * store a returned lobby as the current record. Events come the other way, through the stream that
 * BindLocalLobbyToRemote opens. A create or join has to come before the calls that act on the
 * current lobby, and Dispose ends the stay by dropping the record, the unsent updates and the
 * streams.
 */
#include "game/lobby/LobbyManager.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <functional>
#include <utility>

#include "engine/log/Log.h"
#include "game/lobby/FileTime.h"
#include "services/client/HttpTransport.h"
#include "services/client/LobbyService.h"
#include "services/client/ServiceException.h"

namespace {

namespace api = services::api;
using services::client::LobbyEventCallbacks;
using services::client::LobbyEventSubscription;
using services::client::LobbyService;
using services::client::ServiceException;

// These keys are what the players' games agree on: one game writes a value under a key and the
// others look it up by the same text. A key the readers below do not know is passed over silently,
// so a renamed one would simply stop arriving.
constexpr const char* kRelayCode = "RelayCode";
constexpr const char* kLobbyState = "LocalLobbyState";
constexpr const char* kLobbyColor = "LocalLobbyColor";
constexpr const char* kDisplayName = "DisplayName";
constexpr const char* kUserStatus = "UserStatus";
constexpr const char* kEmote = "Emote";

std::optional<int> ReadNumber(const std::string& key, const std::string& text) {
  return LobbyConverters::ReadSharedNumber(key, text);
}

// A password of no characters is no password: the service would refuse it as too short.
std::optional<std::string> PasswordOrNone(std::optional<std::string> password) {
  if (password && password->empty()) return std::nullopt;
  return password;
}

bool IsNoneOrEmpty(const std::optional<std::string>& text) { return !text || text->empty(); }

}  // namespace

// The handlers the bindings add. One set is current; Dispose puts a new one in its place.
struct LobbyHandlerSet {
  std::vector<LobbyEventCallbacks> handlers;
};

// State shared by the manager and its running calls. The call coroutines hold it through a
// shared_ptr, so one that is still waiting when the manager is destroyed wakes to a live object
// and can read `destroyed`.
struct LobbyManager::Core {
  // Each kind of request has a limiter of its own, so a burst of one kind, such as status updates,
  // does not hold back another, such as leaving.
  Core(services::client::AuthenticationService& auth, engine::Timers& clock)
      : authentication(auth),
        timers(clock),
        m_QueryCooldown(std::make_shared<ServiceRateLimiter>(clock, 1, 1.0f)),
        m_CreateCooldown(std::make_shared<ServiceRateLimiter>(clock, 2, 6.0f)),
        m_JoinCooldown(std::make_shared<ServiceRateLimiter>(clock, 2, 6.0f)),
        m_QuickJoinCooldown(std::make_shared<ServiceRateLimiter>(clock, 1, 10.0f)),
        m_GetLobbyCooldown(std::make_shared<ServiceRateLimiter>(clock, 1, 1.0f)),
        m_DeleteLobbyCooldown(std::make_shared<ServiceRateLimiter>(clock, 2, 1.0f)),
        m_UpdateLobbyCooldown(std::make_shared<ServiceRateLimiter>(clock, 5, 5.0f)),
        m_UpdatePlayerCooldown(std::make_shared<ServiceRateLimiter>(clock, 5, 5.0f)),
        m_LeaveLobbyOrRemovePlayer(std::make_shared<ServiceRateLimiter>(clock, 5, 1.0f)),
        m_HeartBeatCooldown(std::make_shared<ServiceRateLimiter>(clock, 5, 30.0f)) {}

  // Plain references, which do not keep their objects alive. A call that wakes from a wait has to
  // test `destroyed` before it uses either of them.
  services::client::AuthenticationService& authentication;
  engine::Timers& timers;
  // The newest record the service answered with, and the sole mark of being in a lobby: empty
  // means none. Answers replace it whole, so no reference into it may be kept across a co_await.
  std::optional<Lobby> m_CurrentLobby;
  std::shared_ptr<LobbyHandlerSet> m_LobbyEventCallbacks = std::make_shared<LobbyHandlerSet>();
  engine::Task<> m_HeartBeatTask;
  // Set when the manager goes: a call that wakes after that sends nothing.
  bool destroyed = false;

  std::shared_ptr<ServiceRateLimiter> m_QueryCooldown;
  std::shared_ptr<ServiceRateLimiter> m_CreateCooldown;
  std::shared_ptr<ServiceRateLimiter> m_JoinCooldown;
  std::shared_ptr<ServiceRateLimiter> m_QuickJoinCooldown;
  std::shared_ptr<ServiceRateLimiter> m_GetLobbyCooldown;
  std::shared_ptr<ServiceRateLimiter> m_DeleteLobbyCooldown;
  std::shared_ptr<ServiceRateLimiter> m_UpdateLobbyCooldown;
  std::shared_ptr<ServiceRateLimiter> m_UpdatePlayerCooldown;
  std::shared_ptr<ServiceRateLimiter> m_LeaveLobbyOrRemovePlayer;
  std::shared_ptr<ServiceRateLimiter> m_HeartBeatCooldown;

  // The streams bound since the last Dispose, and those it ended, which go at the next frame: a
  // stream may be ended from inside its own handler, which must not destroy it.
  std::vector<std::unique_ptr<LobbyEventSubscription>> subscriptions;

  // Made on first use and tied to the transport in serviceTransport, which is kept beside it to
  // notice when the sign-in has moved to another one.
  std::unique_ptr<LobbyService> service;
  services::client::HttpTransport* serviceTransport = nullptr;
  bool reportOwnChanges = false;

  // The last update of the player's entry and of the lobby asked for, each done once its answer
  // is in: the next of its kind waits for it. Two on the transport's workers at once may reach
  // the service in either order, and the older would then win.
  engine::Task<> lastPlayerUpdate;
  engine::Task<> lastLobbyUpdate;
  // Lobby data asked for and not sent yet. An answer that comes meanwhile replaces the record,
  // so the values wait here and are laid over it when the next update goes.
  LobbyManager::DataMap unsentLobbyData;
  // The update of the player's entry that waits out the limiter's window. One dropped meanwhile
  // is laid over it, so the player's last status always goes out.
  std::shared_ptr<api::UpdatePlayerRequest> waitingPlayerUpdate;

  ~Core() {
    for (auto& subscription : subscriptions) subscription->Stop();
  }

  // The way to the service for every call here. It throws when the player is not signed in, and
  // inside a coroutine that exception reaches whoever awaits the task.
  LobbyService& Service() {
    services::client::HttpTransport* transport = authentication.Transport();
    if (transport == nullptr || !authentication.IsSignedIn()) {
      throw ServiceException(api::ErrorCode::TokenMissing, "sign in before calling the lobby service");
    }
    if (!service || serviceTransport != transport) {
      service = std::make_unique<LobbyService>(*transport);
      serviceTransport = transport;
    }
    // Set again on each use, so a choice made before the service existed, or before it was
    // replaced, still takes effect.
    service->SetReportOwnChanges(reportOwnChanges);
    return *service;
  }

  std::string PlayerId() const { return authentication.PlayerId(); }

  // Logs a warning when the answer is no. Code that merely wants to know whether the lobby went
  // away during a wait reads m_CurrentLobby directly and stays quiet.
  bool InLobby() const {
    if (m_CurrentLobby) return true;
    engine::Log::Warning("LobbyManager not currently in a lobby. Did you CreateLobbyAsync or JoinLobbyAsync?");
    return false;
  }

  // Forgets the lobby on this side only and sends nothing to the service. Calling it again is
  // harmless: everything is then already empty.
  void Dispose() {
    m_CurrentLobby.reset();
    unsentLobbyData.clear();
    waitingPlayerUpdate.reset();
    // Streams opened earlier hold the old set, so handlers added from now on do not hear their
    // events.
    m_LobbyEventCallbacks = std::make_shared<LobbyHandlerSet>();
    if (subscriptions.empty()) return;
    std::vector<std::unique_ptr<LobbyEventSubscription>> ended;
    // Taking the streams out first leaves the member empty, so EventsState reports none from here
    // on and a new binding starts a fresh list.
    ended.swap(subscriptions);
    for (auto& subscription : ended) subscription->Stop();
    if (serviceTransport != nullptr) {
      // A vector of unique_ptr cannot be copied, so a shared holder carries it into a lambda that
      // can be.
      auto holder = std::make_shared<decltype(ended)>(std::move(ended));
      serviceTransport->Queue()->Post([holder] { holder->clear(); });
    }
  }
};

namespace {

using Core = LobbyManager::Core;

// A place in the line of one kind of update: `mine` is done when this update has its answer (or
// gave up: a source dropped unfinished completes too), and `before` when the previous one has.
struct InLine {
  engine::TaskCompletionSource<> mine;
  engine::Task<> before;
};

// Call this before the first wait of an update, so that the order of the line is the order in
// which the updates were asked for.
InLine JoinLine(Core& core, engine::Task<>& last) {
  core.Service();  // signed in, so there is a transport and its queue
  InLine place{engine::TaskCompletionSource<>(core.serviceTransport->Queue()), {}};
  // The new place becomes the tail and the old tail is what this update waits for. With A in line,
  // B gets A's task as `before`, and a later C gets B's. The first update ever gets an invalid
  // task, which AwaitTurn takes as nothing to wait for.
  place.before = std::exchange(last, place.mine.GetTask());
  return place;
}

// Waits for the update before; how that one ended is its own caller's business.
engine::Task<> AwaitTurn(engine::Task<> before) {
  if (!before.Valid() || before.IsDone()) co_return;
  try {
    // The update before left without an answer, by an early return or an exception. That frees the
    // line just as a success does, so one failure cannot block all later updates.
    co_await before;
  } catch (const engine::TaskAbandoned&) {
  }
}

// ---- the calls, each a coroutine holding the core so a manager gone meanwhile is no fault

engine::Task<> HeartbeatLoop(std::shared_ptr<Core> core);

// A beat that meets a limiter cooling down is skipped rather than queued, since the loop comes
// round again anyway.
engine::Task<> SendHeartbeat(std::shared_ptr<Core> core) {
  if (!core->InLobby() || core->m_HeartBeatCooldown->IsCoolingDown()) co_return;
  engine::Task<> queued = core->m_HeartBeatCooldown->QueueUntilCooldown();
  co_await queued;
  // The player may have left during the wait, and the id below must come from a record that still
  // exists.
  if (core->destroyed || !core->m_CurrentLobby) co_return;
  engine::Task<> sent = core->Service().SendHeartbeat(core->m_CurrentLobby->id);
  co_await sent;
}

// Runs until the record is gone. Dispose does not stop it directly: the loop notices at its next
// check, which can be a full tick later.
engine::Task<> HeartbeatLoop(std::shared_ptr<Core> core) {
  while (!core->destroyed && core->m_CurrentLobby) {
    engine::Task<> ping = SendHeartbeat(core);
    try {
      co_await ping;
    } catch (const ServiceException& e) {
      // Nobody awaits the loop: a lost ping is told here, and the next tick tries again.
      engine::Log::Warning("Lobby heartbeat failed: {0}", e.what());
    }
    // The timers belong to someone else and may be gone together with the manager, so this check
    // has to stand before the delay.
    if (core->destroyed) co_return;
    engine::Task<> tick = core->timers.Delay(std::chrono::milliseconds(LobbyManager::k_HeartbeatTickMs));
    co_await tick;
  }
}

void StartHeartBeatOf(const std::shared_ptr<Core>& core) {
  // One loop at a time: a loop still waiting out its tick goes on with the new lobby.
  if (core->m_HeartBeatTask.Valid() && !core->m_HeartBeatTask.IsDone()) return;
  core->m_HeartBeatTask = HeartbeatLoop(core);
}

// Gives none when the rate limit is hit or the manager goes before the request is sent. A refusal
// by the service is thrown to the caller, and the current record then stays as it was.
engine::Task<std::optional<api::LobbyRecord>> Create(std::shared_ptr<Core> core, std::string name, int maxPlayers,
                                                     bool isPrivate, api::PlayerData player,
                                                     std::optional<std::string> password) {
  if (core->m_CreateCooldown->IsCoolingDown()) {
    engine::Log::Warning("Create Lobby hit the rate limit.");
    co_return std::nullopt;
  }
  engine::Task<> queued = core->m_CreateCooldown->QueueUntilCooldown();
  co_await queued;
  if (core->destroyed) co_return std::nullopt;
  services::client::CreateLobbyOptions options;
  options.isPrivate = isPrivate;
  options.password = std::move(password);
  options.playerData = std::move(player);
  engine::Task<api::LobbyRecord> creating = core->Service().CreateLobby(std::move(name), maxPlayers, std::move(options));
  api::LobbyRecord lobby = co_await creating;
  if (core->destroyed) co_return lobby;
  // The record has to be in place before the heartbeat starts, because the loop ends at once when
  // it finds no lobby.
  core->m_CurrentLobby = lobby;
  StartHeartBeatOf(core);
  co_return lobby;
}

// Joins by id when there is one and by code otherwise; with neither it gives none and leaves the
// limiter untouched. It starts no heartbeat, unlike Create.
engine::Task<std::optional<api::LobbyRecord>> Join(std::shared_ptr<Core> core, std::optional<std::string> lobbyId,
                                                   std::optional<std::string> lobbyCode, api::PlayerData player,
                                                   std::optional<std::string> password) {
  if (core->m_JoinCooldown->IsCoolingDown() || (IsNoneOrEmpty(lobbyId) && IsNoneOrEmpty(lobbyCode))) {
    co_return std::nullopt;
  }
  engine::Task<> queued = core->m_JoinCooldown->QueueUntilCooldown();
  co_await queued;
  if (core->destroyed) co_return std::nullopt;
  services::client::JoinLobbyOptions options;
  options.password = std::move(password);
  options.playerData = std::move(player);
  // The check at the top guarantees a code whenever the id is missing, so *lobbyCode is set here.
  // For example, an empty id with the code "ABC" joins by code, while an id together with that
  // code joins by id.
  engine::Task<api::LobbyRecord> joining =
      IsNoneOrEmpty(lobbyId) ? core->Service().JoinLobbyByCode(*lobbyCode, std::move(options))
                             : core->Service().JoinLobbyById(*lobbyId, std::move(options));
  api::LobbyRecord lobby = co_await joining;
  if (!core->destroyed) core->m_CurrentLobby = lobby;
  co_return lobby;
}

// The service picks the lobby among those that pass the color filter. As with Join, the record is
// stored and no heartbeat is started.
engine::Task<std::optional<api::LobbyRecord>> QuickJoin(std::shared_ptr<Core> core, api::PlayerData player,
                                                        LobbyColor color) {
  if (core->m_QuickJoinCooldown->IsCoolingDown()) {
    engine::Log::Warning("Quick Join Lobby hit the rate limit.");
    co_return std::nullopt;
  }
  engine::Task<> queued = core->m_QuickJoinCooldown->QueueUntilCooldown();
  co_await queued;
  if (core->destroyed) co_return std::nullopt;
  services::client::QuickJoinOptions options;
  options.filters = LobbyManager::LobbyColorToFilters(color);
  options.playerData = std::move(player);
  engine::Task<api::LobbyRecord> joining = core->Service().QuickJoinLobby(std::move(options));
  api::LobbyRecord lobby = co_await joining;
  if (!core->destroyed) core->m_CurrentLobby = lobby;
  co_return lobby;
}

// Tests TaskQueued and not IsCoolingDown: a query made during the cooldown waits its turn, and
// further ones are dropped as long as that one is queued. It works outside a lobby and does not
// touch the current record.
engine::Task<std::optional<api::QueryResponse>> Query(std::shared_ptr<Core> core, LobbyColor color) {
  if (core->m_QueryCooldown->TaskQueued) co_return std::nullopt;
  engine::Task<> queued = core->m_QueryCooldown->QueueUntilCooldown();
  co_await queued;
  if (core->destroyed) co_return std::nullopt;
  services::client::QueryLobbiesOptions options;
  options.count = LobbyManager::k_maxLobbiesToShow;
  options.filters = LobbyManager::LobbyColorToFilters(color);
  engine::Task<api::QueryResponse> querying = core->Service().QueryLobbies(std::move(options));
  api::QueryResponse found = co_await querying;
  co_return found;
}

engine::Task<std::optional<api::LobbyRecord>> Get(std::shared_ptr<Core> core, std::optional<std::string> lobbyId) {
  if (!core->InLobby()) co_return std::nullopt;
  engine::Task<> queued = core->m_GetLobbyCooldown->QueueUntilCooldown();
  co_await queued;
  if (core->destroyed) co_return std::nullopt;
  // The id is filled in after the wait, so a call without one reads the lobby the player is in now
  // and not the one they were in when they asked.
  if (!lobbyId) {
    if (!core->m_CurrentLobby) co_return std::nullopt;
    lobbyId = core->m_CurrentLobby->id;
  }
  engine::Task<api::LobbyRecord> getting = core->Service().GetLobby(*lobbyId);
  api::LobbyRecord lobby = co_await getting;
  if (!core->destroyed) core->m_CurrentLobby = lobby;
  co_return lobby;
}

// Waits for its limiter however busy that is, so a leave is delayed but not dropped.
engine::Task<> Leave(std::shared_ptr<Core> core) {
  engine::Task<> queued = core->m_LeaveLobbyOrRemovePlayer->QueueUntilCooldown();
  co_await queued;
  // Tested after the wait and not before: a second leave queued behind the first finds the record
  // gone and sends nothing.
  if (core->destroyed || !core->InLobby()) co_return;
  engine::Task<> leaving = core->Service().RemovePlayer(core->m_CurrentLobby->id, core->PlayerId());
  // A failed removal leaves the record in place and reaches the caller.
  co_await leaving;
  if (!core->destroyed) core->Dispose();
}

// Sends one change of the player's own entry. At most one update waits at the limiter; a later one
// is merged into it and its task completes at once, before anything was sent.
engine::Task<> UpdatePlayer(std::shared_ptr<Core> core, api::UpdatePlayerRequest request,
                            std::optional<std::string> lobbyId) {
  if (!core->InLobby()) co_return;
  if (core->m_UpdatePlayerCooldown->TaskQueued) {
    if (api::UpdatePlayerRequest* waiting = core->waitingPlayerUpdate.get()) {
      // Newer values win key by key and the rest stays. Waiting {UserStatus: "1", Emote: "2"} with
      // a new {UserStatus: "3"} goes out as {UserStatus: "3", Emote: "2"}.
      for (auto& [key, value] : request.data) waiting->data[key] = std::move(value);
      if (request.allocationId) waiting->allocationId = std::move(request.allocationId);
      if (request.connectionInfo) waiting->connectionInfo = std::move(request.connectionInfo);
    }
    co_return;
  }
  // Shared between this frame and waitingPlayerUpdate, so what is merged in during the wait is
  // seen here when the request is sent.
  auto mine = std::make_shared<api::UpdatePlayerRequest>(std::move(request));
  InLine place = JoinLine(*core, core->lastPlayerUpdate);
  core->waitingPlayerUpdate = mine;
  engine::Task<> queued = core->m_UpdatePlayerCooldown->QueueUntilCooldown();
  co_await queued;
  // The comparison matters because Dispose may have cleared the pointer and a later update may
  // have put its own request there, which must not be wiped.
  if (core->waitingPlayerUpdate == mine) core->waitingPlayerUpdate.reset();
  // The limiter spaces out when updates start but does not wait for answers, so both waits are
  // needed.
  engine::Task<> turn = AwaitTurn(place.before);
  co_await turn;
  if (core->destroyed || !core->m_CurrentLobby) co_return;
  api::UpdatePlayerRequest sending = std::move(*mine);
  // An update for a named lobby goes to that one; the others go to the lobby held at the time of
  // sending.
  std::string id = lobbyId ? *lobbyId : core->m_CurrentLobby->id;
  engine::Task<api::LobbyRecord> updating = core->Service().UpdatePlayer(std::move(id), core->PlayerId(), std::move(sending));
  api::LobbyRecord lobby = co_await updating;
  if (!core->destroyed) core->m_CurrentLobby = std::move(lobby);
  // Reached only after an answer. On the early return above or an exception, destroying `place`
  // ends the turn instead.
  place.mine.SetResult();
}

// Gathers values in unsentLobbyData and sends the lobby's whole data with them laid on top. An
// update that finds another one queued leaves its values for that one to carry and returns.
engine::Task<> UpdateLobby(std::shared_ptr<Core> core, LobbyManager::DataMap data) {
  if (!core->InLobby()) co_return;
  // Values of an update that is then dropped stay and travel with the next one.
  for (const auto& [key, text] : data) core->unsentLobbyData[key] = text;
  if (core->m_UpdateLobbyCooldown->TaskQueued) co_return;
  InLine place = JoinLine(*core, core->lastLobbyUpdate);
  engine::Task<> queued = core->m_UpdateLobbyCooldown->QueueUntilCooldown();
  co_await queued;
  engine::Task<> turn = AwaitTurn(place.before);
  co_await turn;
  if (core->destroyed || !core->m_CurrentLobby) co_return;
  // Merged into the stored record itself, so that earlier data goes with every update.
  api::LobbyData& merged = core->m_CurrentLobby->data;
  bool locked = false;
  // Read only now, after both waits, so everything asked for in the meantime goes along. For a key
  // present on both sides the unsent value replaces the one in the record.
  for (const auto& [key, text] : core->unsentLobbyData) {
    api::LobbyDataValue value;
    value.value = text;
    value.visibility = api::Visibility::Public;
    // The color goes into the index slot that LobbyColorToFilters searches; in another slot,
    // lobbies could not be found by color.
    if (key == kLobbyColor) value.index = api::IndexSlot::N1;
    merged[key] = std::move(value);
    if (key == kLobbyState) {
      // Joiners are kept out while the match is counting down or playing.
      std::optional<LobbyState> state = LobbyManager::ParseLobbyState(text);
      // Text that cannot be read as a state locks the lobby as well: "abc" gives no state and so
      // locked, CountDown gives locked, and Lobby gives open.
      locked = !state || *state != LobbyState::Lobby;
    }
  }
  // Emptied before the request goes out, so a value asked for while the answer is on its way is
  // kept for the next update and not cleared with these.
  core->unsentLobbyData.clear();
  api::UpdateLobbyRequest request;
  for (const auto& [key, value] : core->m_CurrentLobby->data) request.data[key] = value;
  request.isLocked = locked;
  engine::Task<api::LobbyRecord> updating = core->Service().UpdateLobby(core->m_CurrentLobby->id, std::move(request));
  api::LobbyRecord lobby = co_await updating;
  if (!core->destroyed) core->m_CurrentLobby = std::move(lobby);
  place.mine.SetResult();
}

// Leaves the local record alone even on success. For a bound lobby, the LobbyDeleted event is what
// leads to Dispose.
engine::Task<> Delete(std::shared_ptr<Core> core) {
  if (!core->InLobby()) co_return;
  engine::Task<> queued = core->m_DeleteLobbyCooldown->QueueUntilCooldown();
  co_await queued;
  if (core->destroyed || !core->m_CurrentLobby) co_return;
  engine::Task<> deleting = core->Service().DeleteLobby(core->m_CurrentLobby->id);
  co_await deleting;
}

// The lobby is gone: the removal is asked for as on any leave, but its failure (the lobby is not
// found, now) must not keep the player in a lobby that no longer exists.
engine::Task<> LeaveDeleted(std::shared_ptr<Core> core) {
  // The event handler that starts this does not await it, so a service failure has to be dealt
  // with here.
  engine::Task<> leaving = Leave(core);
  try {
    co_await leaving;
  } catch (const ServiceException& e) {
    engine::Log::Info("The lobby ended; leaving it answered {0}", e.what());
    if (!core->destroyed) core->Dispose();
  }
}

// ---- the event handlers of a binding

void ApplyLobbyFields(const api::LobbyFieldChanges& changes, LocalLobby& local) {
  // Only fields present in the change are written. An absent one means unchanged, so it must not
  // reset the local value.
  if (changes.name) local.LobbyName.SetValue(changes.name->after);
  if (changes.hostId) local.HostID.SetValue(changes.hostId->after);
  if (changes.isPrivate) local.Private.SetValue(changes.isPrivate->after);
  if (changes.isLocked) local.Locked.SetValue(changes.isLocked->after);
  if (changes.hasPassword) local.HasPassword.SetValue(changes.hasPassword->after);
  if (changes.availableSlots) local.AvailableSlots.SetValue(changes.availableSlots->after);
  if (changes.maxPlayers) local.MaxPlayerCount.SetValue(changes.maxPlayers->after);
  if (changes.lastUpdated) local.LastUpdated.SetValue(FileTime::FromTimestamp(changes.lastUpdated->after));
}

void ApplyLobbyData(const std::map<std::string, api::LobbyDataValue>& entries, LocalLobby& local) {
  for (const auto& [key, entry] : entries) {
    if (key == kRelayCode) {
      local.RelayCode.SetValue(entry.value);
    } else if (key == kLobbyState) {
      // A number that cannot be read leaves the last known state standing. The same holds for the
      // color below.
      if (std::optional<int> state = ReadNumber(key, entry.value)) local.LocalLobbyState.SetValue(static_cast<LobbyState>(*state));
    } else if (key == kLobbyColor) {
      if (std::optional<int> color = ReadNumber(key, entry.value)) local.LocalLobbyColor.SetValue(static_cast<LobbyColor>(*color));
    }
  }
}

void ApplyPlayersLeft(std::vector<int> indices, LocalLobby& local) {
  // Positions in the list as it stood before the event: removed from the highest down, so each
  // removal leaves the positions still to go where they were.
  std::sort(indices.begin(), indices.end(), std::greater<>());
  // std::unique drops only neighbors that are equal, so it relies on the sort. {1, 3, 1} becomes
  // {3, 1, 1} and then {3, 1}; without this step position 1 would be removed twice and take a
  // second player with it.
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  for (int index : indices) local.RemovePlayer(index);  // one past the end is logged and skipped
}

void ApplyPlayersJoined(const std::vector<api::PlayerJoined>& joined, LocalLobby& local) {
  for (const api::PlayerJoined& member : joined) {
    // Compares with the host id already updated by ApplyLobbyFields, so a new host who joins in
    // the same event is marked correctly.
    const bool isHost = local.HostID.Value().value_or("") == member.player.id;
    auto player = std::make_shared<LocalPlayer>(member.player.id, member.index, isHost);
    // The data is read in before the player is added, so the list never holds a newcomer without
    // the values they came with.
    for (const auto& [key, entry] : member.player.data) LobbyManager::ParseCustomPlayerData(*player, key, entry.value);
    local.AddPlayer(member.index, player);
  }
}

void ApplyPlayerData(const std::vector<api::PlayerDataChange>& changes, LocalLobby& local) {
  for (const api::PlayerDataChange& change : changes) {
    std::shared_ptr<LocalPlayer> player = local.GetLocalPlayer(change.index);
    // A position with no player is skipped, and the changes for the others still apply.
    if (!player) continue;
    for (const auto& [key, entry] : change.data.added) LobbyManager::ParseCustomPlayerData(*player, key, entry.value);
    for (const auto& [key, entry] : change.data.changed) LobbyManager::ParseCustomPlayerData(*player, key, entry.value);
    for (std::size_t i = 0; i < change.data.removed.size(); ++i) {
      engine::Log::Warning("This Sample does not remove Player Values currently.");
    }
  }
}

void LogConnectionInfo(const std::vector<api::ConnectionInfoChange>& changes, const LocalLobby& local) {
  for (const api::ConnectionInfoChange& change : changes) {
    if (!local.GetLocalPlayer(change.index)) continue;
    // What a peer is reached by stays out of the log; its size tells whether it is set.
    engine::Log::Info("ConnectionInfo for player {0} changed to {1}", change.index,
                      "(" + std::to_string(change.connectionInfo.size()) + " characters, not shown)");
  }
}

}  // namespace

// The order matters. Fields come first because joins need the host id, departures come before
// joins because their positions refer to the old list, and player data comes last because its
// positions are looked up in the list that results.
void LobbyManager::ApplyLobbyChange(const api::LobbyChange& change, LocalLobby& local) {
  ApplyLobbyFields(change.lobby, local);
  ApplyLobbyData(change.data.added, local);
  ApplyLobbyData(change.data.changed, local);
  for (const std::string& key : change.data.removed) {
    // A removed relay code becomes empty text, so the old code is not taken for a current one.
    // Other removed keys keep their last local value.
    if (key == kRelayCode) local.RelayCode.SetValue(std::string());
  }
  ApplyPlayersLeft(change.playersLeft, local);
  ApplyPlayersJoined(change.playersJoined, local);
  ApplyPlayerData(change.playerData, local);
  LogConnectionInfo(change.connectionInfo, local);
}

namespace {

// The stream lost its place: the lobby is read whole and the local copy made to match it.
engine::Task<> Resync(std::shared_ptr<Core> core, std::string lobbyId, std::weak_ptr<LocalLobby> bound) {
  // Goes through Get, so it waits for that limiter and also refreshes the current record.
  engine::Task<std::optional<api::LobbyRecord>> getting = Get(core, lobbyId);
  std::optional<api::LobbyRecord> lobby;
  try {
    lobby = co_await getting;
  } catch (const ServiceException& e) {
    engine::Log::Warning("Lobby {0} could not be read again after its events fell behind: {1}", lobbyId, e.what());
    co_return;
  }
  std::shared_ptr<LocalLobby> local = bound.lock();
  // Nothing to do when the player has left meanwhile or the LocalLobby is gone; the weak pointer
  // keeps this wait from prolonging its life.
  if (!lobby || !local) co_return;
  LobbyConverters::RemoteToLocal(&*lobby, local.get());
  // Trims the members past the end of the record, from the back so the remaining positions hold.
  // With four local players and two in the record, 3 and then 2 are removed.
  for (int index = local->PlayerCount() - 1; index >= static_cast<int>(lobby->players.size()); --index) {
    local->RemovePlayer(index);
  }
}

}  // namespace

LobbyManager::LobbyManager(services::client::AuthenticationService& authentication, engine::Timers& timers)
    : core_(std::make_shared<Core>(authentication, timers)) {}

// The flag goes first, so that calls resumed later stop at their check. The streams are destroyed
// right here and not at the next frame as in Dispose, so the manager must not be destroyed from
// inside one of their handlers.
LobbyManager::~LobbyManager() {
  core_->destroyed = true;
  for (auto& subscription : core_->subscriptions) subscription->Stop();
  core_->subscriptions.clear();
}

engine::Task<std::optional<LobbyManager::Lobby>> LobbyManager::CreateLobbyAsync(std::string lobbyName, int maxPlayers,
                                                                                bool isPrivate,
                                                                                const LocalPlayer& localUser,
                                                                                std::optional<std::string> password) {
  // The player's data is copied out before the coroutine takes over, so localUser need not outlive
  // this call.
  return Create(core_, std::move(lobbyName), maxPlayers, isPrivate, CreateInitialPlayerData(localUser),
                PasswordOrNone(std::move(password)));
}

engine::Task<std::optional<LobbyManager::Lobby>> LobbyManager::JoinLobbyAsync(std::optional<std::string> lobbyId,
                                                                              std::optional<std::string> lobbyCode,
                                                                              const LocalPlayer& localUser,
                                                                              std::optional<std::string> password) {
  return Join(core_, std::move(lobbyId), std::move(lobbyCode), CreateInitialPlayerData(localUser),
              PasswordOrNone(std::move(password)));
}

engine::Task<std::optional<LobbyManager::Lobby>> LobbyManager::QuickJoinLobbyAsync(const LocalPlayer& localUser,
                                                                                   LobbyColor limitToColor) {
  return QuickJoin(core_, CreateInitialPlayerData(localUser), limitToColor);
}

engine::Task<std::optional<services::api::QueryResponse>> LobbyManager::RetrieveLobbyListAsync(LobbyColor limitToColor) {
  return Query(core_, limitToColor);
}

engine::Task<std::optional<LobbyManager::Lobby>> LobbyManager::GetLobbyAsync(std::optional<std::string> lobbyId) {
  return Get(core_, std::move(lobbyId));
}

engine::Task<> LobbyManager::LeaveLobbyAsync() { return Leave(core_); }

engine::Task<> LobbyManager::UpdatePlayerDataAsync(DataMap data) {
  api::UpdatePlayerRequest request;
  // Member visibility: these values are meant for those in the lobby, while the lobby's own data
  // goes out as Public.
  for (const auto& [key, text] : data) request.data[key] = api::PlayerDataValue{text, api::Visibility::Member};
  return UpdatePlayer(core_, std::move(request), std::nullopt);
}

// Uses the same limiter and line as UpdatePlayerDataAsync, so relay info and a status change asked
// for close together can travel in one request.
engine::Task<> LobbyManager::UpdatePlayerRelayInfoAsync(std::string lobbyID, std::string allocationId,
                                                        std::string connectionInfo) {
  api::UpdatePlayerRequest request;
  request.allocationId = std::move(allocationId);
  request.connectionInfo = std::move(connectionInfo);
  return UpdatePlayer(core_, std::move(request), std::move(lobbyID));
}

engine::Task<> LobbyManager::UpdateLobbyDataAsync(DataMap data) { return UpdateLobby(core_, std::move(data)); }

engine::Task<> LobbyManager::DeleteLobbyAsync() { return Delete(core_); }

engine::Task<> LobbyManager::SendHeartbeatPingAsync() { return SendHeartbeat(core_); }

// Opens the event stream of a lobby and ties it to localLobby. It needs a signed-in player, and
// each call adds another stream until Dispose ends them.
engine::Task<> LobbyManager::BindLocalLobbyToRemote(std::string lobbyID, std::shared_ptr<LocalLobby> localLobby) {
  // Weak pointers, because the core owns the set that holds these handlers: a strong one would
  // form a cycle and keep the core alive for good.
  std::weak_ptr<Core> weakCore = core_;
  std::weak_ptr<LocalLobby> bound = localLobby;
  LobbyEventCallbacks handlers;
  handlers.LobbyDeleted = [weakCore] {
    // The service still gets a leave request here, and its refusal is tolerated.
    if (auto core = weakCore.lock()) LeaveDeleted(core);
  };
  handlers.LobbyChanged = [bound](const api::LobbyChange& change) {
    if (auto local = bound.lock()) LobbyManager::ApplyLobbyChange(change, *local);
  };
  handlers.KickedFromLobby = [weakCore] {
    engine::Log::Info("Left Lobby");
    // The player is already out, so only the local state is dropped and no removal is sent.
    if (auto core = weakCore.lock()) core->Dispose();
  };
  handlers.Resynced = [weakCore, lobbyID, bound](std::uint64_t) {
    if (auto core = weakCore.lock()) Resync(core, lobbyID, bound);
  };
  handlers.ConnectionStateChanged = [](services::client::StreamState state) {
    engine::Log::Info("Lobby ConnectionState Changed to {0}", services::client::ToString(state));
  };
  // The set is captured by value, which keeps it alive for this stream even after Dispose has put
  // a new one in the core.
  std::shared_ptr<LobbyHandlerSet> set = core_->m_LobbyEventCallbacks;
  set->handlers.push_back(std::move(handlers));

  // Every handler of the set this binding joined hears each event, in the order they were added.
  LobbyEventCallbacks forward;
  forward.LobbyChanged = [set](const api::LobbyChange& change) {
    // Loops over a copy, because a handler may bind again and grow the vector, which would
    // invalidate the iteration.
    for (auto& h : std::vector(set->handlers)) if (h.LobbyChanged) h.LobbyChanged(change);
  };
  forward.LobbyDeleted = [set] {
    for (auto& h : std::vector(set->handlers)) if (h.LobbyDeleted) h.LobbyDeleted();
  };
  forward.KickedFromLobby = [set] {
    for (auto& h : std::vector(set->handlers)) if (h.KickedFromLobby) h.KickedFromLobby();
  };
  forward.Resynced = [set](std::uint64_t version) {
    for (auto& h : std::vector(set->handlers)) if (h.Resynced) h.Resynced(version);
  };
  forward.ConnectionStateChanged = [set](services::client::StreamState state) {
    for (auto& h : std::vector(set->handlers)) if (h.ConnectionStateChanged) h.ConnectionStateChanged(state);
  };
  // From the version of the lobby held, when it is this one: a member who joined between the
  // join's answer and the stream's start is not missed.
  std::optional<std::uint64_t> after;
  // A record of another lobby has a version that means nothing here, so `after` stays empty in
  // that case.
  if (core_->m_CurrentLobby && core_->m_CurrentLobby->id == lobbyID) after = core_->m_CurrentLobby->version;
  core_->subscriptions.push_back(core_->Service().SubscribeToLobbyEvents(lobbyID, std::move(forward), after));
  co_return;
}

// Only stores the choice; the service is told at the next call that goes through Service().
void LobbyManager::SetReportOwnChanges(bool report) { core_->reportOwnChanges = report; }

void LobbyManager::StartHeartBeat() { StartHeartBeatOf(core_); }

bool LobbyManager::InLobby() const { return core_->InLobby(); }

void LobbyManager::Dispose() { core_->Dispose(); }

// Query, and any value not listed, ends at the query limiter below the switch.
ServiceRateLimiter& LobbyManager::GetRateLimit(RequestType type) {
  switch (type) {
    case RequestType::Join: return *core_->m_JoinCooldown;
    case RequestType::QuickJoin: return *core_->m_QuickJoinCooldown;
    case RequestType::Host: return *core_->m_CreateCooldown;
    case RequestType::Query: break;
  }
  return *core_->m_QueryCooldown;
}

const std::optional<LobbyManager::Lobby>& LobbyManager::CurrentLobby() const { return core_->m_CurrentLobby; }

// Stays true for up to a tick after the lobby is gone, until the loop wakes and sees it.
bool LobbyManager::HeartbeatRunning() const { return core_->m_HeartBeatTask.Valid() && !core_->m_HeartBeatTask.IsDone(); }

std::optional<services::client::StreamState> LobbyManager::EventsState() const {
  // None before the first binding and again after Dispose; with several streams the newest one
  // answers.
  if (core_->subscriptions.empty()) return std::nullopt;
  return core_->subscriptions.back()->State();
}

services::api::PlayerData LobbyManager::CreateInitialPlayerData(const LocalPlayer& user) {
  services::api::PlayerData data;
  // A player without a name is sent with an empty one, so the key is present in every create and
  // join.
  data[kDisplayName] = api::PlayerDataValue{user.DisplayName.Value().value_or(""), api::Visibility::Member};
  return data;
}

// None means no limit and gives an empty list. Any other color gives one filter that compares the
// enum's number, as text, with the N1 slot.
std::vector<services::api::Filter> LobbyManager::LobbyColorToFilters(LobbyColor limitToColor) {
  if (limitToColor == LobbyColor::None) return {};
  api::Filter filter;
  filter.field = api::FilterField::N1;
  filter.op = api::FilterOp::EQ;
  filter.value = std::to_string(static_cast<int>(limitToColor));
  return {filter};
}

// Changes only the field its key names. Unknown keys and unreadable numbers leave the player as
// they were.
void LobbyManager::ParseCustomPlayerData(LocalPlayer& player, const std::string& dataKey,
                                         const std::string& playerDataValue) {
  if (dataKey == kEmote) {
    if (std::optional<int> emote = ReadNumber(dataKey, playerDataValue)) player.Emote.SetValue(static_cast<EmoteType>(*emote));
  } else if (dataKey == kUserStatus) {
    if (std::optional<int> status = ReadNumber(dataKey, playerDataValue)) {
      player.UserStatus.SetValue(static_cast<PlayerStatus>(*status));
    }
  } else if (dataKey == kDisplayName) {
    player.DisplayName.SetValue(playerDataValue);
  }
}

// Accepts a state by its name or by its number, and gives none for anything else.
std::optional<LobbyState> LobbyManager::ParseLobbyState(const std::string& text) {
  for (LobbyState state : {LobbyState::Lobby, LobbyState::CountDown, LobbyState::InGame}) {
    if (text == ToString(state)) return state;
  }
  int number = 0;
  const char* end = text.data() + text.size();
  auto [at, error] = std::from_chars(text.data(), end, number);
  // The whole text has to be a number: "2" passes, while "2x" stops early, "" has no digits and a
  // value too large for int sets the error. from_chars reports all this without throwing.
  if (text.empty() || error != std::errc() || at != end) return std::nullopt;
  // A number that names no state is still returned. UpdateLobby then finds it different from Lobby
  // and locks.
  return static_cast<LobbyState>(number);
}
