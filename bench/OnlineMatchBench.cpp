// What a real online match costs on the wire and what the relay adds to its latency: two game
// programs play a scripted match (--online create / join-code, --autoplay) through the relay of
// an airhockey-services program on loopback, and each reports the bytes its transport sent and
// received and ENet's round trip during the match. The round trip of a direct loopback link,
// serviced at the same 60 frames a second, is measured here beside it; the difference is what
// the relay adds.
//
//   build/bench/online_bench [--matches N] [--pace X]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/log/Log.h"
#include "engine/loop/Application.h"
#include "engine/loop/HeadlessBackend.h"
#include "net/NetworkManager.h"
#include "support/ChildProcess.h"
#include "support/ScratchFolder.h"

namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

// IPv4 and UDP headers, which ENet's counts leave out.
constexpr double kHeaderBytes = 28.0;

// ENet's round trip over a direct loopback link between two games framed at a wall-clock 60 Hz.
std::optional<double> DirectRoundTripMs(int seconds) {
  auto make = [] {
    auto backend = std::make_unique<engine::HeadlessBackend>();
    backend->SetPace(1.0);
    return std::make_unique<engine::Application>(std::move(backend), 1);
  };
  std::unique_ptr<engine::Application> host = make();
  std::unique_ptr<engine::Application> client = make();
  net::NetworkManager& h = net::NetworkManager::Of(*host);
  net::NetworkManager& c = net::NetworkManager::Of(*client);
  host->MakeCurrent();
  h.Transport().SetConnectionData("127.0.0.1", 0);
  if (!h.StartHost()) return std::nullopt;
  client->MakeCurrent();
  c.Transport().SetConnectionData("127.0.0.1", h.Transport().ListenPort());
  if (!c.StartClient()) return std::nullopt;
  std::vector<std::uint32_t> samples;
  // Each game's paced clock sleeps out its own frame; stepped in turn they make one 60 Hz pair.
  for (int frame = 0; frame < seconds * 60; ++frame) {
    host->Step();
    client->Step();
    if (frame % 60 == 59 && c.IsConnectedClient()) {
      if (std::uint32_t rtt = c.Transport().RoundTripMs(); rtt > 0) samples.push_back(rtt);
      if (std::uint32_t rtt = h.Transport().RoundTripMs(); rtt > 0) samples.push_back(rtt);
    }
  }
  client->MakeCurrent();
  c.Shutdown(true);
  host->MakeCurrent();
  h.Shutdown(true);
  if (samples.empty()) return std::nullopt;
  std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
  return samples[samples.size() / 2];
}

int Fail(const std::string& why) {
  std::fprintf(stderr, "online_bench: %s\n", why.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  int matches = 1;
  std::string pace = "1";
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string flag = argv[i];
    if (flag == "--matches") {
      matches = std::max(1, std::atoi(argv[i + 1]));
    } else if (flag == "--pace") {
      pace = argv[i + 1];
    } else {
      return Fail("unknown flag " + flag + " (--matches N, --pace X)");
    }
  }
  engine::Log::SetMinimumLevel(engine::LogLevel::Error);
  enginetest::ScratchFolder scratch("airhockey-online-bench");
  enginetest::ChildProcess services(AIRHOCKEY_SERVICES_PROGRAM,
                                    {"--listen", "127.0.0.1:0", "--relay", "127.0.0.1:0", "--log-level", "error"},
                                    scratch.path() / "services.err");
  std::optional<std::string> listening = services.ReadLine(10s);
  if (!listening || listening->rfind("listening ", 0) != 0) return Fail("the services did not start: " + services.ErrorTail());
  const std::string url = listening->substr(10, listening->find(' ', 10) - 10);
  auto game = [&](const std::string& who, std::vector<std::string> way) {
    std::vector<std::string> args{"--headless", "--online"};
    args.insert(args.end(), way.begin(), way.end());
    args.insert(args.end(), {"--name", who, "--autoplay", "--report", "--matches", std::to_string(matches), "--pace", pace,
                             "--services", url, "--profile", (scratch.path() / who).string()});
    return std::make_unique<enginetest::ChildProcess>(AIRHOCKEY_PROGRAM, args, scratch.path() / (who + ".err"));
  };
  std::unique_ptr<enginetest::ChildProcess> host = game("Host", {"create"});
  std::optional<std::string> first = host->ReadLine(30s);
  Json lobby = first ? Json::parse(*first, nullptr, false) : Json();
  if (!lobby.is_object() || !lobby.contains("code")) return Fail("no lobby: " + host->ErrorTail());
  std::unique_ptr<enginetest::ChildProcess> guest = game("Guest", {"join-code", lobby["code"].get<std::string>()});

  std::vector<Json> hostReports, guestReports;
  for (const std::string& line : host->ReadAll(std::chrono::minutes(10 * matches))) {
    Json j = Json::parse(line, nullptr, false);
    if (j.is_object() && j.value("mode", "") == "online") hostReports.push_back(j);
  }
  for (const std::string& line : guest->ReadAll(60s)) {
    Json j = Json::parse(line, nullptr, false);
    if (j.is_object() && j.value("mode", "") == "online") guestReports.push_back(j);
  }
  if (host->Wait(10s) != 0 || guest->Wait(10s) != 0 || hostReports.size() != guestReports.size() || hostReports.empty()) {
    return Fail("the match did not finish: " + host->ErrorTail() + guest->ErrorTail());
  }
  services.Signal(SIGTERM);
  services.Wait(10s);

  std::optional<double> direct = DirectRoundTripMs(5);
  std::printf("online match through the relay on loopback, pace %s (bytes per wall second; wire adds %g bytes a datagram)\n",
              pace.c_str(), kHeaderBytes);
  std::printf("%-6s %9s %13s %13s %13s %13s %12s %12s\n", "match", "seconds", "host->client", "client->host",
              "h->c wire", "c->h wire", "rtt host ms", "rtt client");
  for (std::size_t i = 0; i < hostReports.size(); ++i) {
    const Json& h = hostReports[i];
    const Json& g = guestReports[i];
    double seconds = h["wall_seconds"].get<double>();
    auto rate = [seconds](double bytes) { return seconds > 0 ? bytes / seconds : 0.0; };
    double hostSent = h["bytes_sent"].get<double>(), guestSent = g["bytes_sent"].get<double>();
    double hostWire = hostSent + kHeaderBytes * h["datagrams_sent"].get<double>();
    double guestWire = guestSent + kHeaderBytes * g["datagrams_sent"].get<double>();
    std::printf("%-6zu %9.1f %13.0f %13.0f %13.0f %13.0f %12d %12d\n", i + 1, seconds, rate(hostSent), rate(guestSent),
                rate(hostWire), rate(guestWire), h["rtt_ms"].get<int>(), g["rtt_ms"].get<int>());
  }
  if (direct) {
    int relayed = guestReports[0]["rtt_ms"].get<int>();
    std::printf("ENet round trip, direct loopback at 60 Hz: %.0f ms; through the relay: %d ms; the relay adds %.0f ms\n",
                *direct, relayed, relayed - *direct);
  } else {
    std::printf("ENet round trip, direct loopback: not measured (the direct link did not connect)\n");
  }
  return 0;
}
