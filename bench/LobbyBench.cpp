// One services server with its thread pool and many live lobbies, loaded from many signed-in
// clients with a mix of what lobby screens and hosts send all the time: queries, reads of the
// lobby, player updates and heartbeats. Prints requests per second and latencies; asserts nothing.
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/log/Log.h"
#include "services/server/ServicesServer.h"

namespace {

using Clock = std::chrono::steady_clock;
using Json = nlohmann::json;

struct Options {
  int lobbies = 10'000;
  int clients = 32;
  int seconds = 10;
  int threads = 64;
};

// Flags are read in pairs, so a last flag without a value is dropped and an unknown one is skipped
// with its value. Text that is not a number becomes 0, which the limits below raise to 1 for
// lobbies and clients.
Options Parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view flag = argv[i];
    const int value = std::atoi(argv[i + 1]);
    if (flag == "--lobbies") options.lobbies = value;
    else if (flag == "--clients") options.clients = value;
    else if (flag == "--seconds") options.seconds = value;
    else if (flag == "--threads") options.threads = value;
  }
  // Lobbies are floored first because they are the upper bound of the clamp, which needs its low
  // end no higher than its high end. Clients never outnumber lobbies, so every client's share in
  // main holds at least one: 5 lobbies and 32 clients asked gives 5 clients.
  options.lobbies = std::max(1, options.lobbies);
  options.clients = std::clamp(options.clients, 1, options.lobbies);
  return options;
}

// Written by one opener thread and only read afterwards. An empty lobbyId marks a slot whose
// sign-in or lobby creation failed, and Load passes over it.
struct Host {
  std::string token;
  std::string playerId;
  std::string lobbyId;
};

// kKinds is the count: it sizes the arrays and bounds the random draw. A new kind goes before it
// and needs a name below and its own case in Load, where the default branch sends a heartbeat.
enum Kind { Query, Get, UpdatePlayer, Heartbeat, kKinds };
constexpr const char* kKindNames[kKinds] = {"query", "get", "update player", "heartbeat"};

// Each client thread fills its own tally, so recording takes no lock; main merges them after the
// joins.
struct Tally {
  std::vector<double> micros[kKinds];
  long failures = 0;
};

// Hosts [from, to): each signs in and opens a lobby with an index slot queries filter on.
void OpenLobbies(int port, int from, int to, std::vector<Host>& hosts, std::atomic<long>& failures) {
  // Each opener has its own connection and writes only its own slots of hosts, so the vector needs
  // no lock. The failure count is shared between openers and therefore atomic.
  httplib::Client client("127.0.0.1", port);
  for (int i = from; i < to; ++i) {
    auto signedIn = client.Post("/v1/auth/anonymous", R"({"profile":"bench"})", "application/json");
    // The result is empty when no response arrived, so it is tested before the status is read. A
    // failure costs this one lobby and the loop goes on.
    if (!signedIn || signedIn->status != 200) {
      ++failures;
      continue;
    }
    Json who = Json::parse(signedIn->body);
    Host& host = hosts[static_cast<std::size_t>(i)];
    host.token = who.at("sessionToken");
    host.playerId = who.at("playerId");
    // Sizes cycle through 2 to 8 and levels through 0 to 9: lobby 23 gets 4 players and level "3".
    // With 10,000 lobbies each level is on 1,000 of them, so a query in Load has a tenth of the
    // lobbies to match.
    Json create{{"name", "table " + std::to_string(i)},
                {"maxPlayers", 2 + i % 7},
                {"isPrivate", false},
                {"data", {{"level", {{"value", std::to_string(i % 10)}, {"visibility", "public"}, {"index", "N1"}}},
                          {"mode", {{"value", "classic"}, {"visibility", "public"}}}}},
                {"player", {{"data", {{"skin", {{"value", "blue"}, {"visibility", "public"}}}}}}}};
    auto created = client.Post("/v1/lobbies", {{"Authorization", "Bearer " + host.token}}, create.dump(),
                               "application/json");
    if (!created || created->status != 200) {
      ++failures;
      continue;
    }
    host.lobbyId = Json::parse(created->body).at("id");
  }
}

void Load(int port, const std::vector<Host>& hosts, int from, int to, Clock::time_point end, unsigned seed,
          Tally& tally) {
  // The connection is kept between requests so that latencies don't include a TCP handshake each
  // time, and small writes go out without waiting to be merged.
  httplib::Client client("127.0.0.1", port);
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);
  // Seeded per client, so a client draws the same sequence in each run; how far it gets depends on
  // the server's speed.
  std::mt19937 random(seed);
  std::vector<const Host*> mine;
  for (int i = from; i < to; ++i) {
    if (!hosts[static_cast<std::size_t>(i)].lobbyId.empty()) mine.push_back(&hosts[static_cast<std::size_t>(i)]);
  }
  // Without a lobby of its own the client has nothing to send, and the modulo below would divide
  // by zero.
  if (mine.empty()) return;
  long n = 0;
  while (Clock::now() < end) {
    const Host& host = *mine[random() % mine.size()];
    const httplib::Headers bearer{{"Authorization", "Bearer " + host.token}};
    const auto kind = static_cast<Kind>(random() % kKinds);
    const std::string lobby = "/v1/lobbies/" + host.lobbyId;
    // The clock starts before the request body is built, so a query's or update's JSON work counts
    // in its latency; the path and headers are already made.
    const auto started = Clock::now();
    httplib::Result res = [&] {
      switch (kind) {
        case Query: {
          Json query{{"count", 20},
                     {"filters", {{{"field", "N1"}, {"op", "EQ"}, {"value", std::to_string(random() % 10)}}}}};
          return client.Post("/v1/lobbies/query", bearer, query.dump(), "application/json");
        }
        case Get: return client.Get(lobby, bearer);
        case UpdatePlayer: {
          // The counter gives each update of this client a new value, so no two of them write the
          // same data.
          Json update{{"data", {{"ready", {{"value", std::to_string(++n)}, {"visibility", "public"}}}}}};
          return client.Patch(lobby + "/players/" + host.playerId, bearer, update.dump(), "application/json");
        }
        default: return client.Post(lobby + "/heartbeat", bearer, "", "application/json");
      }
    }();
    const double micros = std::chrono::duration<double, std::micro>(Clock::now() - started).count();
    // Failed requests are counted apart and leave no latency, so a quick refusal can't pull the
    // percentiles down.
    if (!res || res->status != 200) ++tally.failures;
    else tally.micros[kind].push_back(micros);
  }
}

// Reorders the caller's vector just enough to put the wanted value in place, which is cheaper than
// a full sort. The index rounds down: 200 values at 0.99 give 197.01, so index 197. No values give
// 0.
double Percentile(std::vector<double>& values, double p) {
  if (values.empty()) return 0;
  const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at), values.end());
  return values[at];
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = Parse(argc, argv);
  // One log line a request would time the terminal, not the server.
  engine::Log::SetMinimumLevel(engine::LogLevel::Warning);

  services::server::ServerOptions serverOptions;
  // Port 0 lets the system pick a free port; the threads ask server.Port() for it after Start.
  serverOptions.port = 0;
  serverOptions.relayPort = 0;
  serverOptions.threads = options.threads;
  serverOptions.quotas = false;  // a few clients stand in for thousands of players
  services::server::ServicesServer server(serverOptions);
  std::string error;
  if (!server.Start(error)) {
    std::fprintf(stderr, "lobby_bench: %s\n", error.c_str());
    return 1;
  }

  // Sized before the threads start and not resized after, since openers hold references to slots
  // and clients hold pointers to them.
  std::vector<Host> hosts(static_cast<std::size_t>(options.lobbies));
  std::atomic<long> setupFailures{0};
  const auto setupStarted = Clock::now();
  {
    std::vector<std::thread> openers;
    const int parts = std::min(16, options.lobbies);
    for (int p = 0; p < parts; ++p) {
      // Each range ends where the next begins, so uneven splits leave no gap: 100 lobbies in 16
      // parts start with [0, 6) and [6, 12) and end with [93, 100).
      openers.emplace_back(OpenLobbies, server.Port(), options.lobbies * p / parts, options.lobbies * (p + 1) / parts,
                           std::ref(hosts), std::ref(setupFailures));
    }
    for (std::thread& t : openers) t.join();
  }
  const double setupSeconds = std::chrono::duration<double>(Clock::now() - setupStarted).count();

  std::vector<Tally> tallies(static_cast<std::size_t>(options.clients));
  const auto started = Clock::now();
  const auto end = started + std::chrono::seconds(options.seconds);
  {
    std::vector<std::thread> clients;
    for (int c = 0; c < options.clients; ++c) {
      clients.emplace_back(Load, server.Port(), std::cref(hosts), options.lobbies * c / options.clients,
                           options.lobbies * (c + 1) / options.clients, end, 1234u + static_cast<unsigned>(c),
                           std::ref(tallies[static_cast<std::size_t>(c)]));
    }
    for (std::thread& t : clients) t.join();
  }
  // Measured after the joins, because a request begun just before the deadline still finishes and
  // is counted.
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  const std::size_t live = server.lobbies().store().Count();
  server.Stop();

  std::vector<double> all;
  long failures = 0;
  std::printf("lobby_bench: %zu live lobbies (%d asked, %ld set-up failures, %.1f s to open), %d server threads, "
              "%d clients, %.1f s\n",
              live, options.lobbies, setupFailures.load(), setupSeconds, options.threads, options.clients, seconds);
  std::printf("%-14s %10s %10s %10s %10s\n", "call", "requests", "per s", "p50 us", "p99 us");
  for (int k = 0; k < kKinds; ++k) {
    // Latencies are pooled before taking percentiles, as percentiles of separate clients can't be
    // averaged into one.
    std::vector<double> kind;
    for (Tally& t : tallies) kind.insert(kind.end(), t.micros[k].begin(), t.micros[k].end());
    all.insert(all.end(), kind.begin(), kind.end());
    const std::size_t count = kind.size();
    // Both percentile calls reorder the same vector, in either order of evaluation; the set of
    // values stays the same, so the results do too.
    std::printf("%-14s %10zu %10.0f %10.0f %10.0f\n", kKindNames[k], count, static_cast<double>(count) / seconds,
                Percentile(kind, 0.50), Percentile(kind, 0.99));
  }
  for (const Tally& t : tallies) failures += t.failures;
  const std::size_t total = all.size();
  std::printf("%-14s %10zu %10.0f %10.0f %10.0f\n", "all", total, static_cast<double>(total) / seconds,
              Percentile(all, 0.50), Percentile(all, 0.99));
  std::printf("failed requests: %ld\n", failures);
  return 0;
}
