#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/routine/Task.h"
#include "engine/routine/Timers.h"
#include "game/lobby/LobbyColor.h"
#include "game/lobby/LobbyConverters.h"
#include "game/lobby/LocalLobby.h"
#include "game/lobby/LocalPlayer.h"
#include "game/lobby/RequestType.h"
#include "game/lobby/ServiceRateLimiter.h"
#include "services/api/Events.h"
#include "services/api/Records.h"
#include "services/client/AuthenticationService.h"
#include "services/client/EventStream.h"

// The game's one caller of the lobby service. Every call first passes the limiter of its kind, so
// taps never run past the service's quotas; a refused call yields none rather than failing. Errors
// of the service reach the caller as ServiceException. Updates of the player's entry, and of the
// lobby, go out one at a time in the order asked, so the service keeps the latest. A hosted lobby
// is kept alive by a heartbeat loop, and a bound LocalLobby follows the lobby's event stream.
// Main thread only.
class LobbyManager {
 public:
  using Lobby = services::api::LobbyRecord;
  // Key to text, in the order given.
  using DataMap = LobbyConverters::DataEntries;

  static constexpr int k_maxLobbiesToShow = 16;
  static constexpr int k_HeartbeatTickMs = 8000;

  // The authentication must be signed in before the first call; both outlive the manager.
  LobbyManager(services::client::AuthenticationService& authentication, engine::Timers& timers);
  // Stops the event streams. Calls still waiting end without sending.
  ~LobbyManager();
  LobbyManager(const LobbyManager&) = delete;
  LobbyManager& operator=(const LobbyManager&) = delete;

  engine::Task<std::optional<Lobby>> CreateLobbyAsync(std::string lobbyName, int maxPlayers, bool isPrivate,
                                                      const LocalPlayer& localUser,
                                                      std::optional<std::string> password);
  // By id when one is given, else by code; none without either.
  engine::Task<std::optional<Lobby>> JoinLobbyAsync(std::optional<std::string> lobbyId,
                                                    std::optional<std::string> lobbyCode, const LocalPlayer& localUser,
                                                    std::optional<std::string> password = std::nullopt);
  engine::Task<std::optional<Lobby>> QuickJoinLobbyAsync(const LocalPlayer& localUser,
                                                         LobbyColor limitToColor = LobbyColor::None);
  engine::Task<std::optional<services::api::QueryResponse>> RetrieveLobbyListAsync(
      LobbyColor limitToColor = LobbyColor::None);
  engine::Task<std::optional<Lobby>> GetLobbyAsync(std::optional<std::string> lobbyId = std::nullopt);
  engine::Task<> LeaveLobbyAsync();
  engine::Task<> UpdatePlayerDataAsync(DataMap data);
  engine::Task<> UpdatePlayerRelayInfoAsync(std::string lobbyID, std::string allocationId, std::string connectionInfo);
  engine::Task<> UpdateLobbyDataAsync(DataMap data);
  engine::Task<> DeleteLobbyAsync();
  engine::Task<> SendHeartbeatPingAsync();
  // Writes the lobby's events into `localLobby` from now on, until the next Dispose.
  engine::Task<> BindLocalLobbyToRemote(std::string lobbyID, std::shared_ptr<LocalLobby> localLobby);

  // Whether the player's own changes come back on the lobby's event stream too; applies to the
  // bindings made after it.
  void SetReportOwnChanges(bool report);

  void StartHeartBeat();
  // Logs a warning when not.
  bool InLobby() const;
  // Not in a lobby any more: the record is dropped and the event streams bound so far end.
  void Dispose();

  ServiceRateLimiter& GetRateLimit(RequestType type);
  const std::optional<Lobby>& CurrentLobby() const;
  bool HeartbeatRunning() const;
  // Where the stream of the last binding stands; none when nothing is bound.
  std::optional<services::client::StreamState> EventsState() const;

  static services::api::PlayerData CreateInitialPlayerData(const LocalPlayer& user);
  static std::vector<services::api::Filter> LobbyColorToFilters(LobbyColor limitToColor);
  // One member entry into `player`; a number that does not read is logged and left unapplied.
  static void ParseCustomPlayerData(LocalPlayer& player, const std::string& dataKey, const std::string& playerDataValue);
  // What a binding does with one change set of the lobby's events: the lobby's fields and data,
  // then the members who left (positions before the change, highest first), those who joined,
  // and the members' data.
  static void ApplyLobbyChange(const services::api::LobbyChange& change, LocalLobby& local);
  // A lobby state as text: its number or its name. None for anything else.
  static std::optional<LobbyState> ParseLobbyState(const std::string& text);

  // What the calls share, held by each call still running; defined in the source alone.
  struct Core;

 private:
  std::shared_ptr<Core> core_;
};
