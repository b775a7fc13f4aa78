/*
 * Runs a player's online session from one component: sign-in, lobby list, joining or creating,
 * ready check, relay start, and the way back or out. The calls for lists, joins and creates start
 * coroutine flows that wait for the sign-in and then ask lobbyManager_; a joined or created record
 * is copied into m_LocalLobby, which BindLobby ties to the service. The flows share the alive_
 * flag and check it after a wait, because the component may be destroyed meanwhile. The CountDown
 * state leads to StartFlow for host and joined players alike, and OnGameEnd brings them back to
 * the lobby.
 */
#include "game/lobby/LobbyGameManager.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <chrono>
#include <span>

#include "engine/assets/Reflect.h"
#include "engine/assets/Resources.h"
#include "engine/log/Log.h"
#include "engine/loop/Application.h"
#include "engine/loop/FrameTimers.h"
#include "engine/object/Scene.h"
#include "engine/object/SceneManager.h"
#include "game/core/GameHost.h"
#include "game/core/IPlayerPrefs.h"
#include "game/frames/StackUI.h"
#include "game/frames/YesNoPopup.h"
#include "game/lobby/LobbyConverters.h"
#include "game/lobby/NameGenerator.h"
#include "game/lobby/ServiceAuthenticator.h"
#include "net/NetworkManager.h"
#include "services/client/OnlineServices.h"
#include "services/client/RelayService.h"
#include "services/client/ServiceException.h"

namespace {

using services::client::ServiceException;
using namespace std::chrono_literals;

// The profile the game signs in under; each profile folder keeps its own player.
constexpr const char* kProfileName = LobbyGameManager::kSignInProfile;
constexpr std::chrono::milliseconds kRelayCodePoll{100};
constexpr std::chrono::milliseconds kSignInPoll{50};
// A quit waits this long at most for the leave to reach the service.
constexpr double kLeaveBeforeQuitSeconds = 2.0;

std::string Describe(const ServiceException& e) {
  return "(" + std::to_string(e.Number()) + ") " + e.message();
}

// Only a view: the span points into `text`, which must outlive it. The relay flows pass strings
// held in their own coroutine frames.
std::span<const std::uint8_t> BytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

bool IsIpv4(const std::string& text) {
  in_addr parsed{};
  return inet_pton(AF_INET, text.c_str(), &parsed) == 1;
}

// True for an empty string as well, since all_of finds nothing to refuse. The unsigned char
// parameter matters: std::isspace is undefined for the negative values that a plain char can hold
// in UTF-8 text.
bool OnlyWhiteSpace(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

}  // namespace

// Searches the scenes only while the cached reference is empty, then keeps what it finds. The
// result is null when there is no application or no controller, so callers check it.
LobbyGameManager* LobbyGameManager::Instance() {
  if (!instance) {
    engine::Application* app = GameHost::App();
    if (app == nullptr) return nullptr;
    instance = engine::SceneManager::Of(*app).FindObjectOfType<LobbyGameManager>();
  }
  return instance.Get();
}

// Creates the controller in the active scene when none is found. GameHost::App() must be non-null
// by the time this is called.
LobbyGameManager& LobbyGameManager::Ensure() {
  if (LobbyGameManager* found = Instance()) return *found;
  engine::Application* app = GameHost::App();
  engine::GameObject& object = engine::SceneManager::Of(*app).Active().CreateObject("LobbyGameManager");
  LobbyGameManager& made = object.AddComponent<LobbyGameManager>();
  instance = &made;
  return made;
}

void LobbyGameManager::Reflect(engine::Reflector&) {}

// The managers and the local player and lobby are made before StartUp runs, because a successful
// sign-in goes on to AuthenticatePlayer, which writes to m_LocalUser and lobbyManager_. Joins and
// leaves later rewrite the contents of these objects and do not replace them.
void LobbyGameManager::Awake() {
  instance = this;
  lobbyManager_ = std::make_unique<::LobbyManager>(services::client::OnlineServices::Of(app()).Authentication(),
                                                   engine::FrameTimers::Of(app()));
  lobbyList_ = std::make_unique<LocalLobbyList>();
  m_LocalUser = std::make_shared<LocalPlayer>("", 0, false, std::string("LocalPlayer"), EmoteType::None, PlayerStatus::None);
  m_LocalLobby = std::make_shared<::LocalLobby>();
  m_LocalLobby->LocalLobbyState.SetValue(LobbyState::Lobby);
  // A window closed while in a lobby leaves it first, so the others see the seat free at once.
  app().SetQuitRequestHandler([this] { return OnWantToQuit(); });
  StartUp(alive_);
}

// The flag is cleared first so that a flow resumed later stops at its check. Handlers come off the
// lobby before the leave is requested, and the leave goes out before lobbyManager_ is disposed,
// since ForceLeaveAttempt still needs it.
void LobbyGameManager::OnDestroy() {
  *alive_ = false;
  app().SetQuitRequestHandler({});
  if (stateSubscribed_) m_LocalLobby->LocalLobbyState.onChanged.Unsubscribe(stateToken_);
  if (readyToken_ != 0) m_LocalLobby->onUserReadyChange.Unsubscribe(readyToken_);
  ForceLeaveAttempt();
  lobbyManager_->Dispose();
}

// ---- start-up and sign-in

engine::Task<> LobbyGameManager::StartUp(std::shared_ptr<bool> alive) {
  services::client::OnlineServices& online = services::client::OnlineServices::Of(app());
  engine::Task<bool> signingIn = ServiceAuthenticator::TrySignInAsync(online.Authentication(), engine::FrameTimers::Of(app()),
                                                                      online.Options(), std::string(kProfileName));
  try {
    co_await signingIn;
  } catch (const ServiceException& e) {
    engine::Log::Warning("Online sign-in failed: {0}", Describe(e));
  } catch (const std::exception& e) {
    engine::Log::Warning("Online sign-in failed: {0}", e.what());
  }
  if (!*alive) co_return;
  // Set after a failure too, since AwaitSignIn polls until this is true; left false, a failed
  // start-up sign-in would hold up later flows for good.
  signInFinished_ = true;
  if (!online.Authentication().IsSignedIn()) co_return;
  AuthenticatePlayer();
}

// Runs after either sign-in path, the start-up one or the retry in AwaitSignIn. The ID has to be
// filled in before user data is published, because LocalToRemoteUserData returns no entries for an
// empty one.
void LobbyGameManager::AuthenticatePlayer() {
  const std::string& id = services::client::OnlineServices::Of(app()).Authentication().PlayerId();
  m_LocalUser->ID.SetValue(id);
  m_LocalUser->DisplayName.SetValue(NameGenerator::GetName(id));
  // The own member entry learns the published name and status only from these echoes.
  lobbyManager_->SetReportOwnChanges(true);
}

bool LobbyGameManager::SignedIn() const {
  return services::client::OnlineServices::Of(app()).Authentication().IsSignedIn();
}

// Every flow starts here: it waits for the start-up sign-in, and when that failed (no server then)
// tries once more, so a player can go online once the services are back.
engine::Task<> LobbyGameManager::AwaitSignIn(std::shared_ptr<bool> alive) {
  // A normal return does not prove a sign-in: it also happens when the controller is gone or the
  // retry ended without one. Callers therefore check `alive` straight after, and a
  // ServiceException from the retry lands in their own catch.
  while (!signInFinished_) {
    engine::Task<> poll = engine::FrameTimers::Of(app()).Delay(kSignInPoll);
    co_await poll;
    if (!*alive) co_return;
  }
  if (SignedIn()) co_return;
  services::client::OnlineServices& online = services::client::OnlineServices::Of(app());
  engine::Task<bool> again = ServiceAuthenticator::TrySignInAsync(online.Authentication(), engine::FrameTimers::Of(app()),
                                                                  online.Options(), std::string(kProfileName));
  co_await again;  // its failure reaches the flow, which shows it
  if (*alive && SignedIn()) AuthenticatePlayer();
}

std::optional<std::string> LobbyGameManager::PlayerName() {
  if (!IPlayerPrefs::HasKey(PLAYER_NAME)) return std::nullopt;
  return IPlayerPrefs::GetString(PLAYER_NAME);
}

void LobbyGameManager::SetPlayerName(const std::string& name) { IPlayerPrefs::SetString(PLAYER_NAME, name); }

// ---- lists, joins and creates

void LobbyGameManager::QueryLobbies() { QueryFlow(alive_); }

engine::Task<> LobbyGameManager::QueryFlow(std::shared_ptr<bool> alive) {
  // Set before the first wait, so listeners hear of the query at once. While the controller lives,
  // a result, a refusal or a ServiceException then moves the state on to Fetched or Error.
  lobbyList_->QueryState.SetValue(LobbyQueryState::Fetching);
  std::optional<services::api::QueryResponse> result;
  try {
    engine::Task<> signedIn = AwaitSignIn(alive);
    co_await signedIn;
    if (!*alive) co_return;
    engine::Task<std::optional<services::api::QueryResponse>> querying = lobbyManager_->RetrieveLobbyListAsync();
    result = co_await querying;
  } catch (const ServiceException& e) {
    if (!*alive) co_return;
    lobbyList_->QueryState.SetValue(LobbyQueryState::Error);
    ShowNotification("Error listing lobbies : " + Describe(e));
    co_return;
  }
  if (!*alive) co_return;
  if (!result) {
    // A list already on its way answers for this one; the spinner must not wait for ever.
    lobbyList_->QueryState.SetValue(LobbyQueryState::Error);
    co_return;
  }
  LocalLobbyList::LobbyMap lobbies;
  for (const std::shared_ptr<::LocalLobby>& lobby : LobbyConverters::QueryToLocalList(*result)) {
    lobbies[lobby->LobbyID.Value().value_or("")] = lobby;
  }
  // The list goes in before the state turns to Fetched, so a listener that looks at the list on
  // Fetched sees the new result.
  lobbyList_->SetCurrentLobbies(std::move(lobbies));
  lobbyList_->QueryState.SetValue(LobbyQueryState::Fetched);
}

void LobbyGameManager::QuickJoin() { QuickJoinFlow(alive_); }

engine::Task<> LobbyGameManager::QuickJoinFlow(std::shared_ptr<bool> alive) {
  try {
    engine::Task<> signedIn = AwaitSignIn(alive);
    co_await signedIn;
    if (!*alive) co_return;
    engine::Task<std::optional<services::api::LobbyRecord>> joining = lobbyManager_->QuickJoinLobbyAsync(*m_LocalUser);
    std::optional<services::api::LobbyRecord> lobby = co_await joining;
    if (!*alive) co_return;
    EnterJoinedLobby(lobby);
  } catch (const ServiceException& e) {
    if (*alive) ShowNotification("Error joining lobby : " + Describe(e));
  }
}

// The end of a join or a quick join: no lobby (the client refused) is a lobby not found; a bind
// that fails reaches the caller's handler.
void LobbyGameManager::EnterJoinedLobby(const std::optional<services::api::LobbyRecord>& lobby) {
  if (!lobby) {
    SetGameState(GameState::JoinMenu);
    ShowNotification("Lobby not found!");
    return;
  }
  LobbyConverters::RemoteToLocal(&*lobby, m_LocalLobby.get());
  // The local user may still be marked as host from a lobby created earlier, and StartFlow picks
  // its branch by this flag.
  m_LocalUser->IsHost.ForceSet(false);
  BindLobby();
}

void LobbyGameManager::JoinLobby(std::optional<std::string> lobbyID, std::optional<std::string> lobbyCode,
                                 std::optional<std::string> password) {
  JoinFlow(alive_, std::move(lobbyID), std::move(lobbyCode), std::move(password));
}

engine::Task<> LobbyGameManager::JoinFlow(std::shared_ptr<bool> alive, std::optional<std::string> lobbyID,
                                          std::optional<std::string> lobbyCode, std::optional<std::string> password) {
  try {
    engine::Task<> signedIn = AwaitSignIn(alive);
    co_await signedIn;
    if (!*alive) co_return;
    engine::Task<std::optional<services::api::LobbyRecord>> joining =
        lobbyManager_->JoinLobbyAsync(std::move(lobbyID), std::move(lobbyCode), *m_LocalUser, std::move(password));
    std::optional<services::api::LobbyRecord> lobby = co_await joining;
    if (!*alive) co_return;
    EnterJoinedLobby(lobby);
  } catch (const ServiceException& e) {
    if (!*alive) co_return;
    SetGameState(GameState::JoinMenu);
    ShowNotification("Error joining lobby : " + Describe(e));
  }
}

void LobbyGameManager::CreateLobby(std::string name, bool isPrivate, std::optional<std::string> password, int maxPlayers) {
  CreateFlow(alive_, std::move(name), isPrivate, std::move(password), maxPlayers);
}

engine::Task<> LobbyGameManager::CreateFlow(std::shared_ptr<bool> alive, std::string name, bool isPrivate,
                                            std::optional<std::string> password, int maxPlayers) {
  std::optional<services::api::LobbyRecord> lobby;
  try {
    engine::Task<> signedIn = AwaitSignIn(alive);
    co_await signedIn;
    if (!*alive) co_return;
    engine::Task<std::optional<services::api::LobbyRecord>> creating =
        lobbyManager_->CreateLobbyAsync(std::move(name), maxPlayers, isPrivate, *m_LocalUser, std::move(password));
    lobby = co_await creating;
  } catch (const ServiceException& e) {
    if (!*alive) co_return;
    SetGameState(GameState::JoinMenu);
    ShowNotification("Error creating lobby : " + Describe(e));
    co_return;
  }
  if (!*alive) co_return;
  if (!lobby) {
    // Refused by the create limit: nothing was asked of the service, and the list stays.
    ShowNotification("Too many new lobbies at once. Try again in a few seconds.");
    co_return;
  }
  LobbyConverters::RemoteToLocal(&*lobby, m_LocalLobby.get());
  m_LocalUser->IsHost.SetValue(true);
  // The ready check is the creator's alone; one handler, replaced by each create.
  if (readyToken_ != 0) m_LocalLobby->onUserReadyChange.Unsubscribe(readyToken_);
  readyToken_ = m_LocalLobby->onUserReadyChange.Subscribe([this](int readyCount) { OnPlayersReady(readyCount); });
  try {
    BindLobby();
  } catch (const ServiceException& e) {
    SetGameState(GameState::JoinMenu);
    ShowNotification("Couldn't join Lobby : " + Describe(e));
  }
}

void LobbyGameManager::BindLobby() {
  // The binding subscribes at once: a failure to is known here, and reaches the flow.
  engine::Task<> bound = lobbyManager_->BindLocalLobbyToRemote(m_LocalLobby->LobbyID.Value().value_or(""), m_LocalLobby);
  if (bound.IsDone()) bound.Get();
  // Once for the run: the local lobby is one object, and a second handler would start a game twice.
  if (!stateSubscribed_) {
    stateToken_ = m_LocalLobby->LocalLobbyState.onChanged.Subscribe([this](const LobbyState& state) { OnLobbyStateChanged(state); });
    stateSubscribed_ = true;
  }
  SetLobbyView();
}

void LobbyGameManager::SetLobbyView() {
  engine::Log::Info("Setting Lobby user state {0}", ToString(GameState::Lobby));
  SetGameState(GameState::Lobby);
  SetLocalUserStatus(PlayerStatus::Lobby);
}

// Going from Lobby to Menu or JoinMenu is what leaves the lobby; going from JoinMenu to Menu does
// not. `leaving` is worked out before localGameState_ is overwritten, because the old state
// decides it. Listeners are told after LeaveLobby has reset the local data, and the lobby popup is
// shown last.
void LobbyGameManager::SetGameState(GameState state) {
  const bool leaving = (state == GameState::Menu || state == GameState::JoinMenu) && localGameState_ == GameState::Lobby;
  localGameState_ = state;
  engine::Log::Info("Switching Game State to : {0}", ToString(state));
  if (leaving) LeaveLobby();
  onGameStateChanged.Invoke(localGameState_);
  if (localGameState_ == GameState::Lobby) {
    if (StackUI* stack = StackUI::Instance()) stack->Show("InLobbyPopup");
  }
}

void LobbyGameManager::LeaveLobby() {
  m_LocalUser->ResetState();
  lobbyManager_->LeaveLobbyAsync();
  m_LocalLobby->ResetLobby();
  m_LocalLobby->RelayServer.SetValue(std::nullopt);
  lobbyList_->Clear();
}

// ---- own status and name

void LobbyGameManager::SetLocalUserStatus(PlayerStatus status) {
  m_LocalUser->UserStatus.SetValue(status);
  PublishUserData();
}

void LobbyGameManager::SetLocalUserName(const std::optional<std::string>& name) {
  if (!name || name->empty() || OnlyWhiteSpace(*name)) {
    ShowNotification("Empty Name not allowed.");
    return;
  }
  m_LocalUser->DisplayName.SetValue(*name);
  PublishUserData();
}

namespace {
// Publishing is best effort: a change that does not reach the service is sent again with the next.
engine::Task<> Publish(engine::Task<> update) {
  // The task is taken by value so that it lives in this coroutine's frame until the service
  // answers, as the callers do not wait. Only a ServiceException is turned into a log line.
  try {
    co_await update;
  } catch (const ServiceException& e) {
    engine::Log::Warning("Publishing to the lobby failed: {0}", Describe(e));
  }
}
}  // namespace

void LobbyGameManager::PublishUserData() {
  Publish(lobbyManager_->UpdatePlayerDataAsync(LobbyConverters::LocalToRemoteUserData(m_LocalUser.get())));
}

void LobbyGameManager::SendLocalLobbyData() {
  Publish(lobbyManager_->UpdateLobbyDataAsync(LobbyConverters::LocalToRemoteLobbyData(*m_LocalLobby)));
}

// ---- ready check and the networked game

void LobbyGameManager::OnPlayersReady(int readyCount) {
  // The count is held against MaxPlayerCount, not against the members present. With 4 seats, 3
  // ready players in the Lobby state change nothing and send nothing; the fourth turns the state
  // to CountDown, and a drop back to 3 during CountDown returns it to Lobby. Both changes are
  // published.
  const LobbyState state = m_LocalLobby->LocalLobbyState.Value();
  if (readyCount == m_LocalLobby->MaxPlayerCount.Value() && state != LobbyState::CountDown) {
    m_LocalLobby->LocalLobbyState.SetValue(LobbyState::CountDown);
  } else if (state == LobbyState::CountDown) {
    m_LocalLobby->LocalLobbyState.SetValue(LobbyState::Lobby);
  } else {
    return;
  }
  SendLocalLobbyData();
}

// The host gets here through OnPlayersReady, the others when the published state is written into
// their local lobby. The cleanup flag is set before the start so that OnGameEnd acts for this
// game.
void LobbyGameManager::OnLobbyStateChanged(LobbyState state) {
  if (state != LobbyState::CountDown) return;
  m_doesNeedCleanup = true;
  StartNetworkedGame(m_LocalLobby, m_LocalUser);
}

void LobbyGameManager::StartNetworkedGame(const std::shared_ptr<::LocalLobby>& localLobby,
                                          const std::shared_ptr<LocalPlayer>& localPlayer) {
  StartFlow(alive_, localLobby, localPlayer);
}

// The lobby and player pointers are taken by value, so both objects outlast the waits even if the
// controller goes. The transport needs its relay data before the network opens, so HostRelay
// precedes StartHost and ClientRelay precedes StartClient.
engine::Task<> LobbyGameManager::StartFlow(std::shared_ptr<bool> alive, std::shared_ptr<::LocalLobby> lobby,
                                           std::shared_ptr<LocalPlayer> player) {
  if (StackUI* stack = StackUI::Instance()) stack->DismissAllFrames();
  net::NetworkManager& network = net::NetworkManager::Of(app());
  try {
    if (player->IsHost.Value()) {
      startStage_ = StartStage::SettingUpRelay;
      engine::Task<> relay = HostRelay(alive, lobby);
      co_await relay;
      if (!*alive) co_return;
      if (!network.StartHost()) {
        StartFailed("Couldn't start the online game : the network could not be opened");
        co_return;
      }
    } else {
      startStage_ = StartStage::WaitingForRelayCode;
      engine::Task<bool> waited = AwaitRelayCode(alive, lobby);
      const bool hasCode = co_await waited;
      if (!*alive) co_return;
      if (!hasCode) {
        StartFailed("The host did not start the game in time.");
        co_return;
      }
      startStage_ = StartStage::SettingUpRelay;
      engine::Task<> relay = ClientRelay(alive, lobby);
      co_await relay;
      if (!*alive) co_return;
      if (!network.StartClient()) {
        StartFailed("Couldn't start the online game : the network could not be opened");
        co_return;
      }
    }
  } catch (const ServiceException& e) {
    if (*alive) StartFailed("Couldn't start the online game : " + Describe(e));
    co_return;
  }
  startStage_ = StartStage::Started;
}

// Clearing m_doesNeedCleanup makes a later OnGameEnd do nothing for this start. The notification
// comes last, after SetLobbyView has asked for the lobby popup again.
void LobbyGameManager::StartFailed(const std::string& why) {
  engine::Log::Warning("{0}", why);
  startStage_ = StartStage::Failed;
  m_doesNeedCleanup = false;
  // Back in the lobby, not ready: the host's ready check then opens the lobby again.
  SetLobbyView();
  ShowNotification(why);
}

// The service is built on first use and again when the transport pointer differs, because it is
// made for one transport. Having none throws a ServiceException, which StartFlow turns into a
// failed start.
services::client::RelayService& LobbyGameManager::Relay() {
  services::client::HttpTransport* transport = services::client::OnlineServices::Of(app()).Authentication().Transport();
  if (transport == nullptr) throw ServiceException(services::api::ErrorCode::TokenMissing, "sign in first");
  if (!relay_ || relayTransport_ != transport) {
    relay_ = std::make_shared<services::client::RelayService>(*transport);
    relayTransport_ = transport;
  }
  return *relay_;
}

engine::Task<> LobbyGameManager::HostRelay(std::shared_ptr<bool> alive, std::shared_ptr<::LocalLobby> lobby) {
  Relay();
  std::shared_ptr<services::client::RelayService> relay = relay_;  // outlives the controller if need be
  engine::Task<services::api::RelayAllocationResponse> allocating = relay->CreateAllocation(lobby->MaxPlayerCount.Value());
  services::api::RelayAllocationResponse allocation = co_await allocating;
  if (!*alive) co_return;
  engine::Task<std::string> coding = relay->GetJoinCode(allocation.allocationId);
  std::string code = co_await coding;
  if (!*alive) co_return;
  // The join code is asked for by allocation ID, so the allocation has to come first. Publishing
  // the code is what ends the other players' wait in AwaitRelayCode.
  lobby->RelayCode.SetValue(code);
  SendLocalLobbyData();
  const Endpoint endpoint =
      GetEndpointForAllocation(allocation.serverEndpoints, allocation.relayServer.ipv4, allocation.relayServer.port);
  net::NetworkManager::Of(app()).Transport().SetHostRelayData(AddressFromEndpoint(endpoint.address), endpoint.port,
                                                              BytesOf(allocation.allocationId), allocation.key,
                                                              allocation.connectionData, endpoint.isSecure);
}

// The watch starts from the code already in the lobby, so one that came before this call ends the
// loop without a delay. The handler shares `kept` with the coroutine and writes later changes to
// it; an emptied code counts as none again.
engine::Task<bool> LobbyGameManager::AwaitRelayCode(std::shared_ptr<bool> alive, std::shared_ptr<::LocalLobby> lobby) {
  auto kept = std::make_shared<std::string>(lobby->RelayCode.Value().value_or(""));
  // Unsubscribing in the destructor covers each way out, including the early return for a
  // destroyed controller and an exception.
  struct Watch {
    std::shared_ptr<::LocalLobby> lobby;
    Callback<const std::optional<std::string>&>::Token token;
    ~Watch() { lobby->RelayCode.onChanged.Unsubscribe(token); }
  } watch{lobby, lobby->RelayCode.onChanged.Subscribe([kept](const std::optional<std::string>& code) {
            *kept = code.value_or("");
          })};
  engine::Timers& timers = engine::FrameTimers::Of(app());
  const std::int64_t deadline = timers.NowMs() + static_cast<std::int64_t>(RelayCodeWaitSeconds() * 1000.0);
  // With a wait of 0.25 seconds the deadline is 250 ms away: delays start at about 0, 100 and 200
  // ms, and the loop ends near 300. A code that arrives during the last delay still counts, as the
  // result is read from `kept`.
  while (kept->empty() && timers.NowMs() < deadline) {
    engine::Task<> poll = timers.Delay(kRelayCodePoll);
    co_await poll;
    if (!*alive) co_return false;
  }
  co_return !kept->empty();
}

engine::Task<> LobbyGameManager::ClientRelay(std::shared_ptr<bool> alive, std::shared_ptr<::LocalLobby> lobby) {
  Relay();
  std::shared_ptr<services::client::RelayService> relay = relay_;
  engine::Task<services::api::RelayJoinResponse> joining = relay->JoinAllocation(lobby->RelayCode.Value().value_or(""));
  services::api::RelayJoinResponse joined = co_await joining;
  if (!*alive) co_return;
  const Endpoint endpoint = GetEndpointForAllocation(joined.serverEndpoints, joined.relayServer.ipv4, joined.relayServer.port);
  net::NetworkManager::Of(app()).Transport().SetClientRelayData(
      AddressFromEndpoint(endpoint.address), endpoint.port, BytesOf(joined.allocationId), joined.key,
      joined.connectionData, joined.hostConnectionData, endpoint.isSecure);
}

// Looks up relayCodeWaitSeconds under "online" in the settings at each call. Missing settings or
// section, a value that is not a number, and zero or less all fall back to the default.
double LobbyGameManager::RelayCodeWaitSeconds() const {
  std::shared_ptr<const nlohmann::json> settings = engine::Resources::Of(app()).LoadJson("settings");
  if (settings && settings->is_object()) {
    auto online = settings->find("online");
    if (online != settings->end() && online->is_object()) {
      auto wait = online->find("relayCodeWaitSeconds");
      if (wait != online->end() && wait->is_number() && wait->get<double>() > 0.0) return wait->get<double>();
    }
  }
  return kDefaultRelayCodeWaitSeconds;
}

// Takes the first secure UDP endpoint with an IPv4 host, in the order given. If none fits, the
// plain `ip` and `port` are used with isSecure false.
LobbyGameManager::Endpoint LobbyGameManager::GetEndpointForAllocation(
    const std::vector<services::api::ServerEndpoint>& endpoints, const std::string& ip, int port) {
  for (const services::api::ServerEndpoint& endpoint : endpoints) {
    // A secure UDP endpoint; one whose host is not an IPv4 address cannot be reached as one.
    if (endpoint.secure && endpoint.connectionType == "udp" && IsIpv4(endpoint.host)) {
      return {endpoint.host, static_cast<std::uint16_t>(endpoint.port), true};
    }
  }
  return {ip, static_cast<std::uint16_t>(port), false};
}

// Cuts at the first colon: "host:7777" becomes "host". Without a colon, find returns npos and
// substr keeps the whole text.
std::string LobbyGameManager::AddressFromEndpoint(const std::string& endpoint) {
  return endpoint.substr(0, endpoint.find(':'));
}

// Acts only after a start has set m_doesNeedCleanup, so a second call has no effect. The relay
// code is emptied before EndGame because the host publishes the lobby data there, and because a
// leftover code would end the next AwaitRelayCode at once with the old value.
void LobbyGameManager::OnGameEnd() {
  if (!m_doesNeedCleanup) return;
  net::NetworkManager::Of(app()).Shutdown(true);
  m_LocalLobby->RelayCode.SetValue(std::string());
  EndGame();
  m_doesNeedCleanup = false;
  startStage_ = StartStage::Idle;
}

// Only the host resets and publishes the shared state. Host and joined players both go through
// SetLobbyView, which asks for the lobby popup again after StartFlow dismissed the frames.
void LobbyGameManager::EndGame() {
  if (m_LocalUser->IsHost.Value()) {
    m_LocalLobby->LocalLobbyState.SetValue(LobbyState::Lobby);
    m_LocalLobby->Locked.SetValue(false);
    SendLocalLobbyData();
  }
  SetLobbyView();
}

// ---- leaving and quitting

void LobbyGameManager::ForceLeaveAttempt() {
  // An empty LobbyID stands for being in no lobby, and then nothing is sent. The task is kept in
  // leaveOnQuit_ so that LeaveThenQuit can watch it.
  if (m_LocalLobby && !m_LocalLobby->LobbyID.Value().value_or("").empty()) {
    leaveOnQuit_ = lobbyManager_->LeaveLobbyAsync();
  }
}

// True lets the quit go ahead at once. In a lobby the answer is false, and LeaveThenQuit calls
// Quit itself when the leave is done or has taken too long.
bool LobbyGameManager::OnWantToQuit() {
  const bool inNoLobby = m_LocalLobby->LobbyID.Value().value_or("").empty();
  if (!inNoLobby) StartRoutine(LeaveThenQuit());
  return inNoLobby;
}

engine::Routine LobbyGameManager::LeaveThenQuit() {
  ForceLeaveAttempt();
  co_await engine::Wait::NextFrame();
  // The leave is given a moment to reach the service, so the seat frees at once for the others.
  const double until = app().time().realtimeSinceStartup + kLeaveBeforeQuitSeconds;
  // An invalid task, a finished one or a passed deadline each end the wait. If the deadline is
  // worked out at 10.0 seconds, Quit is called at about 12.0 even when the service does not
  // answer.
  co_await engine::Wait::Until([this, until] {
    return !leaveOnQuit_.Valid() || leaveOnQuit_.IsDone() || app().time().realtimeSinceStartup >= until;
  });
  app().Quit();
}

// A message raised while no UI stack exists goes to the log instead.
void LobbyGameManager::ShowNotification(const std::string& content) {
  StackUI* stack = StackUI::Instance();
  if (stack == nullptr) {
    engine::Log::Warning("{0}", content);
    return;
  }
  if (auto* popup = stack->Show<YesNoPopup>({}, false, false)) popup->SetContent(std::string("Yes"), std::nullopt, content);
}

std::string ToString(LobbyGameManager::GameState state) {
  switch (state) {
    case LobbyGameManager::GameState::Menu: return "Menu";
    case LobbyGameManager::GameState::Lobby: return "Lobby";
    case LobbyGameManager::GameState::JoinMenu: return "JoinMenu";
  }
  return std::to_string(static_cast<int>(state));
}
