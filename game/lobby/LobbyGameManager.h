#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/object/Component.h"
#include "engine/routine/Routine.h"
#include "engine/routine/Task.h"
#include "game/core/GameSession.h"
#include "game/lobby/Callback.h"
#include "game/lobby/LobbyManager.h"
#include "game/lobby/LocalLobby.h"
#include "game/lobby/LocalLobbyList.h"
#include "game/lobby/LocalPlayer.h"
#include "game/lobby/PlayerStatus.h"
#include "services/api/Records.h"

namespace services::client {
class HttpTransport;
class RelayService;
}  // namespace services::client

// The online-play controller: signs the player in, owns the local player, the lobby they are in
// and the fetched list, and drives all a player does online, up to starting the networking layer
// as host or client through the relay once every member is ready, and back to the lobby after.
// The lobby screens call it; it shows them and its notices on the popup stack. Made the first
// time the player opens the online screens, so an offline player never reaches the network.
class LobbyGameManager : public engine::Component {
  ENGINE_COMPONENT(LobbyGameManager)

 public:
  // The name the player signs in to the services under, for the lobby and for analytics alike.
  static constexpr const char* kSignInProfile = "player";
  // Screen state; the values are fixed.
  enum class GameState { Menu = 1, Lobby = 2, JoinMenu = 4 };

  // Where the player's chosen online name is kept.
  static constexpr const char* PLAYER_NAME = "PLAYER_NAME";
  // How long a joiner waits for the host's relay code, in seconds, unless the "relayCodeWaitSeconds"
  // setting says otherwise.
  static constexpr double kDefaultRelayCodeWaitSeconds = 20.0;

  // The running game's controller; none when the online screens were never opened.
  static LobbyGameManager* Instance();
  // The controller, made in the active scene when there is none yet.
  static LobbyGameManager& Ensure();

  void Reflect(engine::Reflector& r) override;
  void Awake() override;
  void OnDestroy() override;

  Callback<GameState> onGameStateChanged;
  GameState LocalGameState() const { return localGameState_; }

  ::LobbyManager& LobbyManager() { return *lobbyManager_; }
  LocalLobbyList& LobbyList() { return *lobbyList_; }
  LocalPlayer& LocalUser() { return *m_LocalUser; }
  const std::shared_ptr<LocalPlayer>& LocalUserPtr() const { return m_LocalUser; }
  ::LocalLobby& LocalLobby() { return *m_LocalLobby; }
  const std::shared_ptr<::LocalLobby>& LocalLobbyPtr() const { return m_LocalLobby; }

  // The stored online name; none when nothing is stored.
  static std::optional<std::string> PlayerName();
  static void SetPlayerName(const std::string& name);

  // Whether the start-up sign-in has finished, and how.
  bool SignInFinished() const { return signInFinished_; }
  bool SignedIn() const;

  void QueryLobbies();
  void OnRefresh() { QueryLobbies(); }
  void QuickJoin();
  void JoinLobby(std::optional<std::string> lobbyID, std::optional<std::string> lobbyCode,
                 std::optional<std::string> password = std::nullopt);
  void CreateLobby(std::string name, bool isPrivate, std::optional<std::string> password = std::nullopt,
                   int maxPlayers = 2);
  void LeaveLobby();
  void SetLocalUserStatus(PlayerStatus status);
  void SetLocalUserName(const std::optional<std::string>& name);
  void SetGameState(GameState state);
  void OnGameEnd();
  void EndGame();
  void StartNetworkedGame(const std::shared_ptr<::LocalLobby>& localLobby, const std::shared_ptr<LocalPlayer>& localPlayer);
  void FinishedCountDown() { StartNetworkedGame(m_LocalLobby, m_LocalUser); }
  // True when the player is in no lobby; in every case leaves any lobby and then quits.
  bool OnWantToQuit();
  void ShowNotification(const std::string& content);

  // A networked game was started and has not been shut down yet.
  bool NeedsCleanup() const { return m_doesNeedCleanup; }
  // Where the start of the networked game stands, for screens and tests.
  enum class StartStage { Idle, SettingUpRelay, WaitingForRelayCode, Started, Failed };
  StartStage NetworkStart() const { return startStage_; }

  // The endpoint to reach the relay at: the first secure UDP endpoint of the allocation, else the
  // fallback address, not secure.
  struct Endpoint {
    std::string address;
    std::uint16_t port = 0;
    bool isSecure = false;
  };
  static Endpoint GetEndpointForAllocation(const std::vector<services::api::ServerEndpoint>& endpoints,
                                           const std::string& ip, int port);
  // The address part of "address:port".
  static std::string AddressFromEndpoint(const std::string& endpoint);

 private:
  engine::Task<> StartUp(std::shared_ptr<bool> alive);
  engine::Task<> AwaitSignIn(std::shared_ptr<bool> alive);
  void AuthenticatePlayer();
  engine::Task<> QueryFlow(std::shared_ptr<bool> alive);
  engine::Task<> QuickJoinFlow(std::shared_ptr<bool> alive);
  engine::Task<> JoinFlow(std::shared_ptr<bool> alive, std::optional<std::string> lobbyID,
                          std::optional<std::string> lobbyCode, std::optional<std::string> password);
  engine::Task<> CreateFlow(std::shared_ptr<bool> alive, std::string name, bool isPrivate,
                            std::optional<std::string> password, int maxPlayers);
  engine::Task<> StartFlow(std::shared_ptr<bool> alive, std::shared_ptr<::LocalLobby> lobby,
                           std::shared_ptr<LocalPlayer> player);
  engine::Task<> HostRelay(std::shared_ptr<bool> alive, std::shared_ptr<::LocalLobby> lobby);
  engine::Task<bool> AwaitRelayCode(std::shared_ptr<bool> alive, std::shared_ptr<::LocalLobby> lobby);
  engine::Task<> ClientRelay(std::shared_ptr<bool> alive, std::shared_ptr<::LocalLobby> lobby);
  services::client::RelayService& Relay();
  engine::Routine LeaveThenQuit();

  void EnterJoinedLobby(const std::optional<services::api::LobbyRecord>& lobby);
  void BindLobby();
  void SetLobbyView();
  void OnPlayersReady(int readyCount);
  void OnLobbyStateChanged(LobbyState state);
  void PublishUserData();
  void SendLocalLobbyData();
  void ForceLeaveAttempt();
  void StartFailed(const std::string& why);
  double RelayCodeWaitSeconds() const;

  std::unique_ptr<::LobbyManager> lobbyManager_;
  std::unique_ptr<LocalLobbyList> lobbyList_;
  std::shared_ptr<LocalPlayer> m_LocalUser;
  std::shared_ptr<::LocalLobby> m_LocalLobby;
  GameState localGameState_ = static_cast<GameState>(0);
  bool m_doesNeedCleanup = false;
  bool signInFinished_ = false;
  StartStage startStage_ = StartStage::Idle;
  Callback<const LobbyState&>::Token stateToken_ = 0;
  bool stateSubscribed_ = false;
  Callback<int>::Token readyToken_ = 0;
  std::shared_ptr<services::client::RelayService> relay_;
  services::client::HttpTransport* relayTransport_ = nullptr;
  // The leave a quit waits for.
  engine::Task<> leaveOnQuit_;
  // Cleared when the controller goes, so flows that resume after it send nothing.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  static inline SessionRef<LobbyGameManager> instance;
};

std::string ToString(LobbyGameManager::GameState state);
