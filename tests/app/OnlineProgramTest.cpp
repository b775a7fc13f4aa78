// Scripted online matches between two real game programs: a services server as a child process
// on loopback, a game that makes a lobby and prints its code, a second that joins with the code;
// both autoplay two matches through the relay and report them. Once over a clean loopback, once
// with a lossy, slow forwarder standing in for the relay's ports.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/ChildProcess.h"
#include "support/LossyLink.h"
#include "support/ScratchFolder.h"

namespace {

using namespace std::chrono_literals;
using enginetest::ChildProcess;
using Json = nlohmann::json;

constexpr int kMatches = 2;
// Game seconds per wall second. Real time: the networking layer ticks with the game's clock, so
// at 2 both games send twice the datagrams a second and together pass the relay's cap on a link
// (400 a second), which over the lossy link ends in the link given up mid-match.
constexpr const char* kPace = "1";
constexpr std::chrono::seconds kRunLimit{620};

struct Case {
  const char* name;
  bool lossy;
};
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// A run's report lines, and whatever else it printed.
struct Output {
  std::vector<Json> reports;
  std::vector<std::string> other;
};

Output Collect(const std::vector<std::string>& lines) {
  Output run;
  for (const std::string& line : lines) {
    Json j = Json::parse(line, nullptr, false);
    if (j.is_object() && j.value("mode", "") == "online") {
      run.reports.push_back(j);
    } else {
      run.other.push_back(line);
    }
  }
  return run;
}

class OnlineProgram : public ::testing::TestWithParam<Case> {};

TEST_P(OnlineProgram, TwoScriptedGamesPlayTwoMatchesThroughTheRelayAndAgreeOnEveryScore) {
  const Case& c = GetParam();
  enginetest::ScratchFolder scratch("airhockey-online");

  // The lossy way: the relay tells the games a second loopback address, where a forwarder stands
  // for every port its allocations may take and loses and holds back datagrams both ways.
  std::unique_ptr<nettest::LossyLink> link;
  std::vector<std::string> serviceArgs{"--listen", "127.0.0.1:0", "--relay", "127.0.0.1:0", "--log-level", "error"};
  if (c.lossy) {
    constexpr std::uint16_t kPorts = 16;
    std::uint16_t first = nettest::LossyLink::FreeMirrorRange("127.0.0.2", kPorts);
    ASSERT_NE(first, 0) << "no free ports for the forwarder";
    link = std::make_unique<nettest::LossyLink>(nettest::LossyLink::Mirror{"127.0.0.2", first, kPorts}, 5);
    link->SetBoth(nettest::Impairment{0.10, 60});
    link->Start();
    serviceArgs.insert(serviceArgs.end(), {"--public-host", "127.0.0.2", "--relay-ports",
                                           std::to_string(first) + "-" + std::to_string(first + kPorts - 1)});
  }
  ChildProcess services(AIRHOCKEY_SERVICES_PROGRAM, serviceArgs, scratch.path() / "services.err");
  ASSERT_TRUE(services.Started());
  std::optional<std::string> listening = services.ReadLine(10s);
  ASSERT_TRUE(listening) << services.ErrorTail();
  const std::string prefix = "listening ";
  ASSERT_EQ(listening->rfind(prefix, 0), 0u) << *listening;
  const std::string url = listening->substr(prefix.size(), listening->find(' ', prefix.size()) - prefix.size());

  auto game = [&](const std::string& who, std::vector<std::string> way) {
    std::vector<std::string> args{"--headless", "--online"};
    args.insert(args.end(), way.begin(), way.end());
    args.insert(args.end(), {"--name", who, "--autoplay", "--report", "--matches", std::to_string(kMatches), "--pace", kPace,
                             "--services", url, "--profile", (scratch.path() / who).string(), "--timeout", "600"});
    return std::make_unique<ChildProcess>(AIRHOCKEY_PROGRAM, args, scratch.path() / (who + ".err"));
  };
  std::unique_ptr<ChildProcess> host = game("Ann", {"create"});
  ASSERT_TRUE(host->Started());
  std::optional<std::string> first = host->ReadLine(30s);
  ASSERT_TRUE(first) << host->ErrorTail();
  Json lobby = Json::parse(*first, nullptr, false);
  ASSERT_TRUE(lobby.is_object() && lobby.value("event", "") == "lobby") << *first;
  EXPECT_EQ(lobby.value("role", ""), "host");
  const std::string code = lobby.value("code", "");
  ASSERT_EQ(code.size(), 6u) << *first;

  std::unique_ptr<ChildProcess> guest = game("Bob", {"join-code", code});
  ASSERT_TRUE(guest->Started());
  Output hostRun = Collect(host->ReadAll(kRunLimit));
  Output guestRun = Collect(guest->ReadAll(60s));
  std::optional<int> hostExit = host->Wait(10s);
  std::optional<int> guestExit = guest->Wait(10s);
  auto dump = [](const Output& o) {
    std::string text;
    for (const Json& r : o.reports) text += r.dump() + "\n";
    return text;
  };
  EXPECT_EQ(hostExit, 0) << host->ErrorTail() << dump(hostRun) << dump(guestRun);
  EXPECT_EQ(guestExit, 0) << guest->ErrorTail(80);
  ASSERT_EQ(guestRun.other.size(), 1u);
  Json guestLobby = Json::parse(guestRun.other[0], nullptr, false);
  EXPECT_EQ(guestLobby.value("code", ""), code);
  EXPECT_EQ(guestLobby.value("role", ""), "client");

  ASSERT_EQ(hostRun.reports.size(), static_cast<std::size_t>(kMatches)) << host->ErrorTail();
  ASSERT_EQ(guestRun.reports.size(), static_cast<std::size_t>(kMatches)) << guest->ErrorTail();
  for (int m = 0; m < kMatches; ++m) {
    const Json& h = hostRun.reports[static_cast<std::size_t>(m)];
    const Json& g = guestRun.reports[static_cast<std::size_t>(m)];
    SCOPED_TRACE("match " + std::to_string(m + 1) + ": " + h.dump() + " / " + g.dump());
    EXPECT_EQ(h["match"], m + 1);
    EXPECT_EQ(g["match"], m + 1);
    EXPECT_EQ(h["role"], "host");
    EXPECT_EQ(g["role"], "client");
    EXPECT_EQ(h["seats"], g["seats"]) << "both saw the same final score";
    EXPECT_NE(h["result"], g["result"]);
    ASSERT_EQ(h["seats"].size(), 2u);
    // The seat that conceded the match target lost it, and it is the loser's own.
    const int winScore = h["win_score"].get<int>();
    EXPECT_GT(winScore, 0);
    const int hostLeft = h["seats"][0]["remaining"].get<int>();
    const int guestLeft = h["seats"][1]["remaining"].get<int>();
    EXPECT_TRUE((hostLeft == 0) != (guestLeft == 0));
    EXPECT_EQ(h["result"], hostLeft > 0 ? "win" : "lose");
    EXPECT_EQ(h["seats"][0]["conceded"].get<int>() + hostLeft, winScore);
    EXPECT_GT(h["frames"].get<int>(), 0);
    EXPECT_GT(h["bytes_received"].get<int>(), 0);
    EXPECT_GT(g["bytes_received"].get<int>(), 0);
  }
  if (link) {
    // The match really went through the forwarder, and it really lost datagrams both ways.
    for (nettest::Direction d : {nettest::Direction::ToTarget, nettest::Direction::ToClient}) {
      nettest::LinkCounters counters = link->Counters(d);
      EXPECT_GT(counters.forwarded, 1000u);
      EXPECT_GT(counters.dropped, counters.received / 20);
    }
  }
  services.Signal(SIGTERM);
  EXPECT_EQ(services.Wait(10s), 0) << services.ErrorTail();
}

// A run that cannot get to its match says why on one line and ends with 1, leaving nobody waiting.
TEST(OnlineProgramFailures, EachSaysWhyOnOneLineAndExitsWithOne) {
  enginetest::ScratchFolder scratch("airhockey-online");
  ChildProcess services(AIRHOCKEY_SERVICES_PROGRAM, {"--listen", "127.0.0.1:0", "--relay", "127.0.0.1:0", "--log-level", "error"},
                        scratch.path() / "services.err");
  std::optional<std::string> listening = services.ReadLine(10s);
  ASSERT_TRUE(listening) << services.ErrorTail();
  const std::string url = listening->substr(10, listening->find(' ', 10) - 10);
  struct Failure {
    std::vector<std::string> args;
    std::string said;
  };
  const Failure failures[] = {
      {{"join-code", "ZZZZZZ", "--services", url}, "airhockey: no lobby: "},
      {{"quick", "--services", url}, "airhockey: no lobby: "},
      {{"create", "--services", url, "--timeout", "3"}, "airhockey: the online run did not finish within 3 s (waiting in the lobby"},
      // Nothing answers there.
      {{"create", "--services", "http://127.0.0.1:1"}, "airhockey: no sign-in at the online services"},
  };
  int n = 0;
  for (const Failure& f : failures) {
    std::vector<std::string> args{"--headless", "--online"};
    args.insert(args.end(), f.args.begin(), f.args.end());
    args.insert(args.end(), {"--profile", (scratch.path() / std::to_string(n)).string()});
    ChildProcess game(AIRHOCKEY_PROGRAM, args, scratch.path() / (std::to_string(n++) + ".err"));
    game.ReadAll(120s);
    EXPECT_EQ(game.Wait(10s), 1) << f.args.front();
    EXPECT_NE(game.ErrorTail(3).find(f.said), std::string::npos) << game.ErrorTail();
  }

  // The other player's game dies mid-match: the link falls silent and the run ends with it.
  auto player = [&](const std::string& who, std::vector<std::string> way) {
    std::vector<std::string> args{"--headless", "--online"};
    args.insert(args.end(), way.begin(), way.end());
    args.insert(args.end(), {"--autoplay", "--services", url, "--profile", (scratch.path() / who).string(), "--timeout", "90"});
    return std::make_unique<ChildProcess>(AIRHOCKEY_PROGRAM, args, scratch.path() / (who + ".err"));
  };
  std::unique_ptr<ChildProcess> host = player("left-host", {"create"});
  std::optional<std::string> lobby = host->ReadLine(30s);
  ASSERT_TRUE(lobby) << host->ErrorTail();
  std::unique_ptr<ChildProcess> guest = player("left-guest", {"join-code", Json::parse(*lobby).value("code", "")});
  ASSERT_TRUE(guest->ReadLine(30s)) << guest->ErrorTail();
  // Long enough for the ready check and the relay to start the match.
  std::this_thread::sleep_for(8s);
  guest->Signal(SIGKILL);
  host->ReadAll(60s);
  EXPECT_EQ(host->Wait(10s), 1);
  EXPECT_NE(host->ErrorTail(3).find("airhockey: the other player left the match"), std::string::npos) << host->ErrorTail();

  services.Signal(SIGTERM);
  EXPECT_EQ(services.Wait(10s), 0);
}

INSTANTIATE_TEST_SUITE_P(Links, OnlineProgram,
                         ::testing::Values(Case{"Loopback", false}, Case{"LossyAndSlow", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
