/*
 * Puts the HTTP API and the UDP relay together and runs them as one server. The constructor
 * creates the services, hands them to the router and adds most routes. Start checks the options,
 * starts the relay, adds the relay's routes, binds the API port and then runs the accept loop on
 * the serving_ thread. Stop undoes this in an order that lets the threads finish. A joinable
 * serving_ is what counts as started, so Start returns early when it is and Stop when it is not.
 */
#include "services/server/ServicesServer.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netdb.h>

#include <algorithm>
#include <chrono>

#include "engine/log/Log.h"
#include "services/api/Records.h"
#include "services/server/Quotas.h"
#include "services/server/RelayRoutes.h"
#include "services/server/relay/AllocationStore.h"
#include "services/server/relay/RelayServer.h"
#include "services/server/relay/RelayService.h"
#include "services/server/Routes.h"
#include "services/server/Sessions.h"
#include "services/server/ads/AdRoutes.h"
#include "services/server/ads/AnalyticsIntake.h"
#include "services/server/ads/AnalyticsRoutes.h"
#include "services/server/ads/ConsentRoutes.h"
#include "services/server/ads/HouseAds.h"
#include "services/server/lobby/MemoryLobbyStore.h"

namespace services::server {

namespace {
// The one route every client asks first, and by which the game finds a server already running.
void AddStatusRoute(Router& routes) {
  routes.Add(Method::Get, "/v1/status", RouteRules::Open(), [](Call&) {
    return api::Json{{"service", "airhockey-services"}, {"api", 1}};
  });
}

// Open, because a caller signing in may have no token yet. The handler keeps a reference to the
// book, which must therefore live as long as requests are served.
void AddSignInRoute(Router& routes, SessionBook& sessions) {
  routes.Add(Method::Post, "/v1/auth/anonymous", RouteRules::Open(true), [&sessions](Call& call) {
    api::SignInRequest request = ReadBody<api::SignInRequest>(call);
    SignInResult signedIn = sessions.SignIn(request.sessionToken, call.nowMs);
    return api::ToJson(api::SignInResponse{signedIn.playerId, signedIn.sessionToken, signedIn.expiresInSeconds});
  });
}
// The relay's address as a dotted quad: the public host itself, or what it resolves to.
std::string Ipv4Of(const std::string& host) {
  in_addr literal{};
  if (inet_pton(AF_INET, host.c_str(), &literal) == 1) return host;
  // Asking for AF_INET alone is what makes the sockaddr_in cast below valid. Of several addresses
  // the first is taken.
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  std::string ipv4;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) == 0 && found != nullptr) {
    char text[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr) ipv4 = text;
  }
  // The list belongs to the caller and is freed on either path. A failed lookup leaves the text
  // empty, which Start reports as an error.
  if (found != nullptr) freeaddrinfo(found);
  return ipv4;
}
}  // namespace

// Wall time rather than steady time, since expiry times saved to disk must still mean the same
// after a restart.
int64_t WallClockMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

ServicesServer::ServicesServer(ServerOptions options) : options_(std::move(options)) {
  // Filled in before the router and the lobby service are given the clock, so neither gets an
  // empty function.
  if (!options_.clockMs) options_.clockMs = WallClockMs;
  http_ = std::make_unique<httplib::Server>();
  // A setting of 1, 0 or less still gives two threads. The corrected number also feeds the stream
  // limit below.
  const int threads = std::max(2, options_.threads);
  // httplib calls this when it starts listening and deletes the pool it gets.
  http_->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
  // A longer body ends as status 413, which the error handler below answers as BodyTooLarge.
  http_->set_payload_max_length(api::kMaxBodyBytes);
  // Small answers go out at once, not after the peer's delayed acknowledgement.
  http_->set_tcp_nodelay(true);
  // Quick restarts may reuse the address, but a second server may never share a live port:
  // the game finds a running server by its port.
  http_->set_socket_options([](socket_t sock) {
    // This callback replaces httplib's default one, which can set SO_REUSEPORT and so let two
    // processes listen on one port.
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  httplib::Server::HandlerWithResponse errors = [](const httplib::Request&, httplib::Response& res) {
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;  // a route's own error
    api::ErrorCode code = res.status == 413 ? api::ErrorCode::BodyTooLarge
                          : res.status == 404 ? api::ErrorCode::NotFound
                          : res.status == 400 ? api::ErrorCode::InvalidJson
                                              : api::ErrorCode::Internal;
    // Put back after WriteError so that httplib's own status goes out: a 414 has no code of its
    // own here and is described as Internal, but stays 414.
    int status = res.status;
    Router::WriteError(res, code, api::DescribeError(code));
    res.status = status;
    return httplib::Server::HandlerResponse::Handled;
  };
  http_->set_error_handler(errors);
  std::unique_ptr<AccountStore> accounts;
  if (options_.dataFolder) {
    // Opening the database can throw std::runtime_error, which then leaves this constructor.
    accounts = std::make_unique<SqliteAccountStore>(*options_.dataFolder);
  } else {
    accounts = std::make_unique<MemoryAccountStore>();
  }
  sessions_ = std::make_unique<SessionBook>(std::move(accounts));
  quotas_ = std::make_unique<QuotaBook>();
  // The router holds references to the three objects made before it. They are declared before it
  // in the class too, so they are destroyed after it.
  router_ = std::make_unique<Router>(*http_, *sessions_, *quotas_, options_.clockMs);
  allocations_ = std::make_unique<MemoryAllocationStore>();
  relay_ = std::make_unique<RelayServer>(*allocations_);
  relayService_ = std::make_unique<RelayService>(*allocations_, *relay_);
  router_->EnforceQuotas(options_.quotas);
  AddStatusRoute(*router_);
  AddSignInRoute(*router_, *sessions_);
  lobby::LobbyOptions lobbyOptions = options_.lobbies;
  // Zero means a limit worked out from the pool: 64 threads give 64 - 16 = 48 streams, leaving 16
  // threads for other requests. Any other value is kept.
  if (lobbyOptions.streams.maxStreams == 0) lobbyOptions.streams.maxStreams = static_cast<std::size_t>(threads - threads / 4);
  lobbies_ = std::make_unique<lobby::LobbyService>(std::make_unique<lobby::MemoryLobbyStore>(lobbyOptions.rules),
                                                   lobbyOptions, options_.clockMs);
  lobby::AddLobbyRoutes(*router_, *lobbies_);
  auto houseAds = std::make_shared<const HouseAds>(HouseAds::Load(options_.adsFolder));
  // The ad settings go in unchecked; Start refuses bad ones before a request is answered. The
  // function returned is what SetAdFillRate calls.
  setFillRate_ = AddAdRoutes(*router_, std::move(houseAds),
              AdServing{options_.adFillRate, options_.adLatencyMs, options_.adSeed, options_.adWait});
  AddConsentRoutes(*router_, options_.consentRegion);
  analytics_ = std::make_unique<AnalyticsIntake>(options_.dataFolder);
  AddAnalyticsRoutes(*router_, *analytics_);
}

// Destroying a joinable std::thread ends the process, so the loop is stopped and joined before the
// members go.
ServicesServer::~ServicesServer() { Stop(); }

bool ServicesServer::Start(std::string& error) {
  if (serving_.joinable()) return true;
  // Written as a negated range so that NaN, for which both comparisons are false, is refused too.
  if (!(options_.adFillRate >= 0.0 && options_.adFillRate <= 1.0)) {
    error = "the ad fill rate " + std::to_string(options_.adFillRate) + " is not between 0 and 1";
    return false;
  }
  if (options_.adLatencyMs < 0 || options_.adLatencyMs > 60'000) {
    error = "the ad latency " + std::to_string(options_.adLatencyMs) + " ms is not between 0 and 60000";
    return false;
  }
  if (options_.consentRegion != kConsentRegionEea && options_.consentRegion != kConsentRegionOther) {
    error = "the consent region '" + options_.consentRegion + "' is not eea or other";
    return false;
  }
  // Checked before the cast to 16 bits below, which would turn 70000 into 4464. Zero passes and
  // asks for any free port.
  if (options_.relayPort < 0 || options_.relayPort > 65535) {
    error = "the relay port " + std::to_string(options_.relayPort) + " is not a port";
    return false;
  }
  const std::string publicHost = options_.publicHost.empty() ? options_.relayHost : options_.publicHost;
  // Resolved before anything is bound, so a failure here has nothing to undo.
  const std::string ipv4 = Ipv4Of(publicHost);
  if (ipv4.empty()) {
    error = "the relay's public host " + publicHost + " has no IPv4 address";
    return false;
  }
  RelayServerOptions relay;
  relay.listenHost = options_.relayHost;
  relay.listenPort = static_cast<std::uint16_t>(options_.relayPort);
  relay.publicHost = publicHost;
  relay.firstAllocationPort = options_.relayFirstAllocationPort;
  relay.allocationPortCount = options_.relayAllocationPortCount;
  if (!relay_->Start(relay)) {
    error = "the relay cannot listen on " + options_.relayHost + ":" + std::to_string(options_.relayPort) +
            " (the address is taken or not this machine's)";
    return false;
  }
  // The router and its routes outlast a Stop, so a later Start does not add these again; they were
  // given the address the first one resolved.
  if (!relayRoutesAdded_) {
    AddRelayRoutes(*router_, *relayService_, ipv4);
    relayRoutesAdded_ = true;
  }
  // bind_to_any_port returns the port or a negative number, bind_to_port only a bool. Both end up
  // in port_, where zero or less means failure.
  if (options_.port == 0) {
    port_ = http_->bind_to_any_port(options_.host);
  } else {
    port_ = http_->bind_to_port(options_.host, options_.port) ? options_.port : -1;
  }
  if (port_ <= 0) {
    error = "cannot listen on " + options_.host + ":" + std::to_string(options_.port) +
            " (the address is taken or not this machine's)";
    port_ = 0;
    // The relay is already listening by now and must not stay behind when Start fails.
    relay_->Stop();
    return false;
  }
  // The port is bound already, so bind errors were reported above; this call blocks until
  // http_->stop().
  serving_ = std::thread([this] { http_->listen_after_bind(); });
  // A stop is only heard once the loop runs: wait for it, so Stop right after Start never hangs.
  while (!http_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  engine::Log::Info("Services answering on {}", BaseUrl());
  return true;
}

void ServicesServer::Stop() {
  if (!serving_.joinable()) return;
  // Streams hold pool threads until they end; the pool is joined when the server stops.
  lobbies_->streams().EndAll();
  // Makes listen_after_bind return once the pool's threads are joined, so after the join below no
  // handler can still be using the relay.
  http_->stop();
  serving_.join();
  relay_->Stop();
  engine::Log::Info("Services on {} stopped", BaseUrl());
}

bool ServicesServer::IsRunning() const { return serving_.joinable() && http_->is_running(); }

int ServicesServer::RelayPort() const { return relay_->Port(); }

// Uses the port really bound, so with option port 0 the address is only meaningful after a
// successful Start. Stop leaves port_ alone, and its log line still names it.
std::string ServicesServer::BaseUrl() const { return "http://" + options_.host + ":" + std::to_string(port_); }

}  // namespace services::server
