// What a networked match costs on the wire and what the relay adds to its latency. A host and a
// client (two games in one process) replicate two paddles' targets and a moving puck at 60 Hz,
// directly on loopback and through a real relay of a services server; the client sends its
// target to the host every frame, as the game does.
//
//   build/bench/net_bench [--seconds N] [--echoes N]
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/log/Log.h"
#include "engine/loop/Application.h"
#include "engine/loop/HeadlessBackend.h"
#include "engine/object/Scene.h"
#include "engine/object/SceneManager.h"
#include "net/NetworkBehaviour.h"
#include "net/NetworkManager.h"
#include "net/NetworkObject.h"
#include "net/NetworkTransform.h"
#include "services/api/FieldReader.h"
#include "services/api/Records.h"
#include "services/server/ServicesServer.h"

namespace {

// The same id registers a handler and calls it, so the three must differ from one another.
constexpr std::uint32_t kSetTarget = 0x5e7a0001;
constexpr std::uint32_t kPing = 0x5e7a0002;
constexpr std::uint32_t kPong = 0x5e7a0003;

// A call of kPing from the client runs on the host's copy of the paddle, which answers with kPong;
// that runs on every peer's copy and stores the number in lastPong, where Measure looks for it.
// SetTarget also runs on the host, which writes the target there for replication.
class BenchPaddle final : public net::NetworkBehaviour {
  ENGINE_COMPONENT(BenchPaddle)

 public:
  BenchPaddle() {
    RegisterHostRpc<engine::Vector2>(kSetTarget, "SetTarget",
                                     [this](engine::Vector2 v, const net::RpcParams&) { target.SetValue(v); });
    RegisterHostRpc<std::int32_t>(kPing, "Ping", [this](std::int32_t n, const net::RpcParams&) { CallRpc(kPong, n); });
    RegisterEveryoneRpc<std::int32_t>(kPong, "Pong", [this](std::int32_t n, const net::RpcParams&) { lastPong = n; });
  }
  net::NetworkVariable<engine::Vector2> target{this};
  // Measure numbers its calls from 0, so -1 can't be taken for an answer.
  std::int32_t lastPong = -1;
};

// Holds nothing; its type is what Measure searches for to learn whether the puck has appeared on
// the client or gone from it.
class BenchPuck final : public net::NetworkBehaviour {
  ENGINE_COMPONENT(BenchPuck)
};

// One complete peer with its own application and network manager. Both peers run this constructor
// and so register the same spawnable names, which lets one build its copy of an object the other
// spawns.
struct Game {
  Game() : app(std::make_unique<engine::Application>(std::make_unique<engine::HeadlessBackend>(), 1)),
           net(net::NetworkManager::Of(*app)) {
    net.RegisterSpawnable("Paddle", [](engine::Scene& scene) {
      engine::GameObject& o = scene.CreateObject("Paddle");
      o.AddComponent<net::NetworkObject>();
      o.AddComponent<BenchPaddle>();
      return &o;
    });
    net.RegisterSpawnable("Puck", [](engine::Scene& scene) {
      engine::GameObject& o = scene.CreateObject("Puck");
      o.AddComponent<net::NetworkObject>().SetTemplateName("Puck");
      o.AddComponent<net::NetworkTransform>();
      o.AddComponent<BenchPuck>();
      return &o;
    });
    net.SetPlayerTemplate("Paddle");
  }
  // Finds the spawned paddle of a client id in the active scene, or null while there is none.
  // Measure uses id 0 for the host's own paddle.
  BenchPaddle* PaddleOf(std::uint32_t owner) {
    for (BenchPaddle* p : engine::SceneManager::Of(*app).Active().FindObjectsOfType<BenchPaddle>()) {
      if (p->IsSpawned() && p->OwnerClientId() == owner) return p;
    }
    return nullptr;
  }
  // Must stay declared before net: members are initialised in this order, and net is obtained from
  // the application.
  std::unique_ptr<engine::Application> app;
  net::NetworkManager& net;
};

// Steps both games in turn on this thread, since neither advances by itself, until the condition
// holds. The default 20,000 rounds sleep at least 4 seconds in total before giving up, and the
// condition is tested once more after the last step.
template <class F>
bool Until(Game& a, Game& b, F done, int rounds = 20000) {
  for (int i = 0; i < rounds; ++i) {
    if (done()) return true;
    a.app->Step();
    b.app->Step();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return done();
}

struct Figures {
  double hostToClientBytes = 0;  // per game second, as ENet counts them
  double clientToHostBytes = 0;
  double hostToClientWire = 0;  // with 28 bytes of IPv4 and UDP headers a datagram
  double clientToHostWire = 0;
  double medianRoundTripUs = 0;
};

// Expects the host to be running and the client's transport to be set up but not started. It
// connects, spawns the puck, counts traffic over paced frames, then times echoes; a start, spawn
// or wait that fails along the way returns nothing. Both counts must be at least 1, as main
// ensures, because the rates divide by seconds.
std::optional<Figures> Measure(Game& host, Game& client, int seconds, int echoes) {
  if (!client.net.StartClient()) {
    std::fprintf(stderr, "net_bench: the client did not start\n");
    return std::nullopt;
  }
  // Both paddles must exist before the pointers to them are taken below, as they are used without
  // a null check.
  if (!Until(host, client, [&] { return client.PaddleOf(0) != nullptr && client.PaddleOf(client.net.LocalClientId()); })) {
    std::fprintf(stderr, "net_bench: the client never saw both paddles\n");
    return std::nullopt;
  }
  // The host builds its puck by hand with the same parts and template name as the "Puck" spawnable
  // in Game, from which the client's copy is made; a change to one belongs in the other.
  engine::GameObject& puck = engine::SceneManager::Of(*host.app).Active().CreateObject("Puck");
  puck.AddComponent<net::NetworkObject>().SetTemplateName("Puck");
  puck.AddComponent<net::NetworkTransform>();
  puck.AddComponent<BenchPuck>();
  if (!puck.GetComponent<net::NetworkObject>()->Spawn()) return std::nullopt;
  // Two different copies: the host's paddle on the host, where its target is set directly, and the
  // client's paddle on the client, whose calls cross the link.
  BenchPaddle* hostPaddle = host.PaddleOf(0);
  BenchPaddle* mine = client.PaddleOf(client.net.LocalClientId());
  // A spawned object outlives its scene: it is found among every scene's objects.
  if (!Until(host, client, [&] { return engine::SceneManager::Of(*client.app).FindObjectOfType<BenchPuck>() != nullptr; })) {
    return std::nullopt;
  }

  net::EnetTransport& h = host.net.Transport();
  net::EnetTransport& c = client.net.Transport();
  // Counters are read here and subtracted later, so the traffic of connecting and spawning stays
  // out of the rates.
  const std::uint64_t hs = h.SentBytes(), cs = c.SentBytes(), hd = h.SentDatagrams(), cd = c.SentDatagrams();
  // Frames at the wall clock's 60 Hz: each is one tick of the layer, as in a real match (the
  // relay caps a link's packet rate, so faster frames would measure the cap).
  const int frames = seconds * 60;
  const auto start = std::chrono::steady_clock::now();
  for (int f = 0; f < frames; ++f) {
    // Motion follows the frame number and not the clock, so both links carry the same paths even
    // if frames run late.
    const float t = static_cast<float>(f) / 60.0f;
    puck.transform().SetPosition({3.0f * std::cos(t * 2.0f), 6.0f * std::sin(t * 1.3f), 0.0f});
    hostPaddle->target.SetValue({std::sin(t * 3.0f), -5.0f + std::cos(t * 2.0f)});
    // The client doesn't set its target itself: the host's handler does, and the new value then
    // replicates, so host-to-client traffic carries both paddles' targets.
    mine->CallRpc(kSetTarget, engine::Vector2{std::cos(t * 2.5f), 5.0f + std::sin(t * 1.7f)});
    host.app->Step();
    client.app->Step();
    // Waits for a time counted from the start and not from the last frame, so small delays don't
    // add up: frame 59 ends at 60 times 16,667 us, about one second.
    std::this_thread::sleep_until(start + std::chrono::microseconds(16'667LL * (f + 1)));
  }
  Figures out;
  out.hostToClientBytes = static_cast<double>(h.SentBytes() - hs) / seconds;
  out.clientToHostBytes = static_cast<double>(c.SentBytes() - cs) / seconds;
  // 28 is 20 bytes of IPv4 header and 8 of UDP for each datagram: 60 datagrams a second add 1,680
  // B/s to the figure above.
  out.hostToClientWire = out.hostToClientBytes + 28.0 * static_cast<double>(h.SentDatagrams() - hd) / seconds;
  out.clientToHostWire = out.clientToHostBytes + 28.0 * static_cast<double>(c.SentDatagrams() - cd) / seconds;

  // Round trips of a call to the host and its answer to every peer, frames stepped as fast as
  // they go so that only the link is timed; the puck leaves first, so calls are all that travels.
  puck.GetComponent<net::NetworkObject>()->Despawn();
  Until(host, client, [&] { return engine::SceneManager::Of(*client.app).FindObjectOfType<BenchPuck>() == nullptr; });
  std::vector<double> trips;
  for (int n = 0; n < echoes; ++n) {
    const auto sent = std::chrono::steady_clock::now();
    // One call is under way at a time, and each carries its own number, so an earlier answer can't
    // end the wait for this one.
    mine->CallRpc(kPing, n);
    bool back = false;
    // The 20 us sleeps alone make this limit at least 4 seconds. A trip's time includes stepping
    // both games and at least one such sleep, on either link.
    for (int i = 0; i < 200000 && !back; ++i) {
      host.app->Step();
      client.app->Step();
      std::this_thread::sleep_for(std::chrono::microseconds(20));
      BenchPaddle* echoed = client.PaddleOf(client.net.LocalClientId());
      back = echoed != nullptr && echoed->lastPong == n;
    }
    if (!back) {
      std::fprintf(stderr, "net_bench: call %d never came back\n", n);
      return std::nullopt;
    }
    trips.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - sent).count());
  }
  std::sort(trips.begin(), trips.end());
  // With an even count this is the upper of the two middle values: index 100 of 200 trips. A few
  // slow trips hardly move it, as they would a mean.
  out.medianRoundTripUs = trips.empty() ? 0.0 : trips[trips.size() / 2];
  return out;
}

// An empty token sends no Authorization header, as signing in needs. No response, a status other
// than 200 and a body that doesn't parse all come back as nothing, so callers have one case to
// test.
std::optional<services::api::Json> Post(httplib::Client& http, const std::string& path, const std::string& token,
                                        const services::api::Json& body) {
  httplib::Headers headers;
  if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
  auto res = http.Post(path, headers, services::api::Dump(body), "application/json");
  if (!res || res->status != 200) return std::nullopt;
  auto parsed = services::api::ParseObject(res->body);
  if (!parsed) return std::nullopt;
  return std::move(parsed).value();
}

// A view and not a copy: the string must outlive the span. The bytes are the characters of the
// text as they stand, with no decoding.
std::span<const std::uint8_t> BytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

void Print(const char* link, const Figures& f) {
  std::printf("| %s | %.0f | %.0f | %.0f | %.0f | %.0f |\n", link, f.hostToClientBytes, f.clientToHostBytes,
              f.hostToClientWire, f.clientToHostWire, f.medianRoundTripUs);
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 5;
  int echoes = 200;
  for (int i = 1; i < argc; ++i) {
    std::string flag = argv[i];
    // The floor of 1 keeps the rates from dividing by zero, and for echoes it keeps the list of
    // trips from being empty.
    if (flag == "--seconds" && i + 1 < argc) {
      seconds = std::max(1, std::atoi(argv[++i]));
    } else if (flag == "--echoes" && i + 1 < argc) {
      echoes = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: net_bench [--seconds N] [--echoes N]\n");
      return 2;
    }
  }
  engine::Log::SetMinimumLevel(engine::LogLevel::Warning);
  // Messages go to stderr so that stdout holds just the results.
  engine::Log::SetSink([](engine::LogLevel level, const std::string& message) {
    if (level != engine::LogLevel::Info) std::fprintf(stderr, "%s\n", message.c_str());
  });
  std::printf("net_bench: two paddles' targets and a puck at 60 Hz for %d game seconds; %d call round trips\n",
              seconds, echoes);
  std::printf("| link | host to client B/s | client to host B/s | host to client B/s with IP+UDP | client to host B/s with IP+UDP | median round trip us |\n");
  std::printf("|---|---|---|---|---|---|\n");

  // Stays empty whether the host fails to start or Measure gives up, so one check covers both. The
  // block ends the two games before the relayed match begins.
  std::optional<Figures> direct;
  {
    Game host;
    Game client;
    host.net.Transport().SetConnectionData("127.0.0.1", 0);
    if (host.net.StartHost()) {
      // The host asked for port 0, so the real port is known only once it has started.
      client.net.Transport().SetConnectionData("127.0.0.1", host.net.Transport().ListenPort());
      direct = Measure(host, client, seconds, echoes);
    }
  }
  if (!direct) {
    std::fprintf(stderr, "net_bench: the direct match did not come up\n");
    return 1;
  }
  Print("direct", *direct);

  services::server::ServerOptions options;
  options.port = 0;
  options.threads = 4;
  services::server::ServicesServer server(options);
  std::string error;
  if (!server.Start(error)) {
    std::fprintf(stderr, "net_bench: %s\n", error.c_str());
    return 1;
  }
  httplib::Client http("127.0.0.1", server.Port());
  auto signIn = [&] {
    auto answer = Post(http, "/v1/auth/anonymous", "", {{"profile", "bench"}});
    return answer ? answer->at("sessionToken").get<std::string>() : std::string();
  };
  // Two sign-ins give the host and the guest a session each: the first allocates on the relay, the
  // second joins.
  const std::string hostToken = signIn();
  const std::string guestToken = signIn();
  auto made = Post(http, "/v1/relay/allocations", hostToken, {{"maxConnections", 1}});
  // A failed request is turned into an error result, so the check below covers both a missing
  // answer and one that can't be read as a record.
  auto allocation = made ? services::api::ReadRecord<services::api::RelayAllocationResponse>(*made)
                         : services::api::Result<services::api::RelayAllocationResponse>(
                               services::api::Error{services::api::ErrorCode::Internal, "no allocation"});
  if (!allocation) {
    std::fprintf(stderr, "net_bench: no relay allocation\n");
    return 1;
  }
  auto code = Post(http, "/v1/relay/allocations/" + allocation->allocationId + "/join-code", hostToken,
                   services::api::Json::object());
  // The join code goes from the host's answer straight into the guest's request. Without a code no
  // join is sent, and the failure surfaces at the check of joined.
  auto joinedJson = code ? Post(http, "/v1/relay/join", guestToken, {{"joinCode", code->at("joinCode")}}) : std::nullopt;
  auto joined = joinedJson ? services::api::ReadRecord<services::api::RelayJoinResponse>(*joinedJson)
                           : services::api::Result<services::api::RelayJoinResponse>(
                                 services::api::Error{services::api::ErrorCode::Internal, "no join"});
  if (!joined) {
    std::fprintf(stderr, "net_bench: no relay join\n");
    return 1;
  }
  std::optional<Figures> relayed;
  {
    Game host;
    Game client;
    const auto& endpoint = allocation->serverEndpoints.at(0);
    host.net.Transport().SetHostRelayData(endpoint.host, static_cast<std::uint16_t>(endpoint.port),
                                          BytesOf(allocation->allocationId), allocation->key, allocation->connectionData,
                                          endpoint.secure);
    // The host must be bound to the relay before the client tries to reach it there. Binding needs
    // the host's frames to run, hence the stepping; the client's game is stepped along but starts
    // its network later, in Measure.
    if (host.net.StartHost() && Until(host, client, [&] { return host.net.Transport().IsBound(); })) {
      const auto& joinEndpoint = joined->serverEndpoints.at(0);
      // The client hands over the host's connection data besides its own; both come from the join
      // answer.
      client.net.Transport().SetClientRelayData(joinEndpoint.host, static_cast<std::uint16_t>(joinEndpoint.port),
                                                BytesOf(joined->allocationId), joined->key, joined->connectionData,
                                                joined->hostConnectionData, joinEndpoint.secure);
      relayed = Measure(host, client, seconds, echoes);
    }
  }
  if (!relayed) {
    std::fprintf(stderr, "net_bench: the relayed match did not come up\n");
    return 1;
  }
  Print("relay", *relayed);
  // Both medians come from the same loop in Measure, so the cost of stepping and sleeping is in
  // each of them and the difference is mostly the relay's part.
  std::printf("relay adds %.0f us to a call's round trip on loopback\n",
              relayed->medianRoundTripUs - direct->medianRoundTripUs);
  return 0;
}
