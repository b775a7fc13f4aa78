/*
 * Checks the services program from two sides. ParseServicesOptions is called directly, with
 * accepted values, defaults and a table of refused arguments. The built program is then run as a
 * process: once as a server that is started on a free port, asked for a sign-in and a relay
 * allocation over HTTP and stopped by a signal, and then several times to its end, through
 * RunToEnd, for the analytics summary and the exit codes. The server test depends on its order,
 * since the port comes from the first printed line and the allocation needs the token from the
 * sign-in.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/airhockey-services/ServicesOptions.h"
#include "services/server/ads/AnalyticsIntake.h"
#include "support/LossyLink.h"
#include "support/ScratchFolder.h"

namespace {

TEST(ServicesOptions, ReadsEveryFlagAndRefusesWhatItCannotUse) {
  ServicesParse ok = ParseServicesOptions({"--listen", "0.0.0.0:8800", "--relay", "0.0.0.0:8801", "--public-host",
                                           "play.example", "--data", "srv", "--store", "memory", "--log-level",
                                           "warning", "--relay-ports", "40000-40099"});
  ASSERT_TRUE(ok.error.empty()) << ok.error;
  EXPECT_EQ(ok.options.host, "0.0.0.0");
  EXPECT_EQ(ok.options.port, 8800);
  EXPECT_EQ(ok.options.relayHost, "0.0.0.0");
  EXPECT_EQ(ok.options.relayPort, 8801);
  EXPECT_EQ(ok.options.publicHost, "play.example");
  EXPECT_EQ(ok.options.dataFolder, "srv");
  EXPECT_EQ(ok.options.logLevel, engine::LogLevel::Warning);
  EXPECT_EQ(ok.options.relayFirstPort, 40000);
  // Both ends of the range belong to it: 40099 - 40000 + 1 = 100 ports. In the same way 7800-7800
  // below is a range of one.
  EXPECT_EQ(ok.options.relayPortCount, 100);
  EXPECT_EQ(ParseServicesOptions({}).options.relayPortCount, 0) << "any free ports unless told";
  ServicesParse ads = ParseServicesOptions({"--ads", "house-ads", "--ad-fill-rate", "0.25", "--ad-latency-ms", "60000",
                                            "--consent-region", "eea", "--data", "srv", "--analytics-summary"});
  ASSERT_TRUE(ads.error.empty()) << ads.error;
  EXPECT_EQ(ads.options.adsFolder, "house-ads");
  EXPECT_DOUBLE_EQ(ads.options.adFillRate, 0.25);
  // The largest latency that is accepted; 60001 is in the refused list below.
  EXPECT_EQ(ads.options.adLatencyMs, 60000);
  EXPECT_EQ(ads.options.consentRegion, "eea");
  EXPECT_TRUE(ads.options.analyticsSummary);
  const ServicesOptions defaults = ParseServicesOptions({}).options;
  EXPECT_FALSE(defaults.adsFolder) << "the program's own assets/ads unless told";
  EXPECT_DOUBLE_EQ(defaults.adFillRate, 1.0);
  EXPECT_EQ(defaults.adLatencyMs, 0);
  EXPECT_EQ(defaults.consentRegion, "other");
  // Both ends of the fill rate are valid, so a check that left out 0 or 1 would fail here.
  EXPECT_DOUBLE_EQ(ParseServicesOptions({"--ad-fill-rate", "0"}).options.adFillRate, 0.0);
  EXPECT_DOUBLE_EQ(ParseServicesOptions({"--ad-fill-rate", "1"}).options.adFillRate, 1.0);
  EXPECT_EQ(ParseServicesOptions({"--relay-ports", "7800-7800"}).options.relayPortCount, 1);
  // Each entry is refused for its own reason: a missing or empty value, no host or port, a number
  // out of range, trailing characters, a reversed range or an unknown word. The value nan needs
  // care, because it is neither below 0 nor above 1 and slips through a check written as two such
  // comparisons. The summary flag is refused when it stands without --data.
  const std::vector<std::vector<std::string>> refused = {
      {"--listen"},           {"--listen", "7700"},     {"--listen", "host:"},   {"--listen", ":7700"},
      {"--listen", "h:70000"}, {"--listen", "h:-1"},    {"--listen", "h:77x"},   {"--store", "disk"},
      {"--log-level", "loud"}, {"--data", ""},          {"--bogus"},             {"--relay", "7701"},
      {"--public-host", ""},  {"--relay-ports", "40000"}, {"--relay-ports", "40100-40000"},
      {"--relay-ports", "0-10"}, {"--relay-ports", "65000-70000"}, {"--relay-ports", "a-b"}, {"--relay-ports", "-5"},
      {"--ads"}, {"--ads", ""}, {"--ad-fill-rate", "1.01"}, {"--ad-fill-rate", "-0.5"}, {"--ad-fill-rate", "half"},
      {"--ad-fill-rate", "0.5x"}, {"--ad-fill-rate", "nan"}, {"--ad-fill-rate", ""}, {"--ad-latency-ms", "-1"},
      {"--ad-latency-ms", "60001"}, {"--ad-latency-ms", "1.5"}, {"--consent-region", "EEA"},
      {"--consent-region", "us"}, {"--analytics-summary"},
  };
  // An error text is the only sign of refusal looked at. The second argument is printed only if
  // there is one, since some entries hold just a flag.
  for (const auto& args : refused) {
    EXPECT_FALSE(ParseServicesOptions(args).error.empty()) << args.front() << " " << (args.size() > 1 ? args[1] : "");
  }
}

// The program as a player would start it: on a free port, read from its first line, and
// stopped by a signal.
TEST(ServicesProgram, StartsAnswersSignInAndStopsOnASignal) {
  // Allocations take their ports from the range the program is told, and the endpoints players
  // are given name the public host.
  const int firstPort = nettest::LossyLink::FreeMirrorRange("127.0.0.2", 4);
  ASSERT_NE(firstPort, 0);
  // Four ports in a row, with the last one included: a first port of 40000 would give
  // "40000-40003".
  const std::string range = std::to_string(firstPort) + "-" + std::to_string(firstPort + 3);
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child sends its standard output into the pipe and then becomes the program. execl returns
  // only on failure, and _exit then leaves without running the test process's exit handlers or
  // flushing its copied buffers a second time.
  if (child == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    execl(AIRHOCKEY_SERVICES_PROGRAM, AIRHOCKEY_SERVICES_PROGRAM, "--listen", "127.0.0.1:0", "--relay", "127.0.0.1:0", "--log-level",
          "error", "--relay-ports", range.c_str(), "--public-host", "127.0.0.2", static_cast<char*>(nullptr));
    _exit(127);
  }
  // The parent must give up its own write end. Otherwise, if the child died before printing, the
  // read below would wait for ever instead of meeting the end of the stream.
  close(out[1]);
  FILE* lines = fdopen(out[0], "r");
  char first[256] = {};
  // Waits until the program has printed its first line, which also serves as the sign that it can
  // be reached, so no sleep or retry is needed.
  ASSERT_NE(fgets(first, sizeof first, lines), nullptr);
  std::string line(first);
  ASSERT_EQ(line.rfind("listening http://127.0.0.1:", 0), 0u) << line;
  // Port 0 was asked for, so the real number is known only from this line. stoi stops at the first
  // character that is not a digit, such as the line break.
  int port = std::stoi(line.substr(std::string("listening http://127.0.0.1:").size()));

  httplib::Client client("127.0.0.1", port);
  auto res = client.Post("/v1/auth/anonymous", R"({"profile":"player"})", "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  nlohmann::json signedIn = nlohmann::json::parse(res->body);
  EXPECT_FALSE(signedIn.at("playerId").get<std::string>().empty());
  // The allocation request carries the token from the sign-in, so this also shows that a session
  // just given out is accepted.
  httplib::Headers bearer{{"Authorization", "Bearer " + signedIn.at("sessionToken").get<std::string>()}};
  auto allocated = client.Post("/v1/relay/allocations", bearer, R"({"maxConnections":2})", "application/json");
  ASSERT_TRUE(allocated);
  ASSERT_EQ(allocated->status, 200) << allocated->body;
  nlohmann::json allocation = nlohmann::json::parse(allocated->body);
  int allocationPort = allocation.at("relayServer").at("port").get<int>();
  EXPECT_GE(allocationPort, firstPort);
  EXPECT_LE(allocationPort, firstPort + 3);
  EXPECT_EQ(allocation.at("relayServer").at("ipv4"), "127.0.0.2");

  kill(child, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Both halves matter: a program simply killed by SIGTERM would not count as exited, so a pass
  // means it handled the signal and ended with 0.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  fclose(lines);
}

// What the program prints and its exit status, run to the end with `args`.
std::pair<std::string, int> RunToEnd(const std::string& args) {
  const std::string command = std::string(AIRHOCKEY_SERVICES_PROGRAM) + " " + args + " 2>/dev/null";
  FILE* out = popen(command.c_str(), "r");
  if (out == nullptr) return {"", -1};
  std::string printed;
  char chunk[256];
  while (std::size_t n = fread(chunk, 1, sizeof chunk, out)) printed.append(chunk, n);
  const int status = pclose(out);
  return {printed, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST(ServicesProgram, PrintsTheAnalyticsSummaryOfItsDataFolderAndServesNothing) {
  using namespace std::chrono;
  enginetest::ScratchFolder data;
  const std::string folder = "'" + data.path().string() + "'";
  // A well-formed request that finds no data exits with 1, while arguments that are refused exit
  // with 2, as the last two checks show.
  EXPECT_EQ(RunToEnd("--analytics-summary --data " + folder).second, 1) << "no analytics.sqlite yet";
  {
    // Lives in its own block so that it is destroyed, and done with the data folder, before the
    // program is started to read the same folder.
    services::server::AnalyticsIntake intake(data.path());
    const services::api::Timestamp day = sys_days{year{2026} / December / 24};
    auto event = [&](char id, const char* name, hours at) {
      // Repeats one character to the length an id must have, so '1' to '4' give four different
      // ids. The time is an offset in hours from midnight UTC on 24 December.
      return services::api::AnalyticsEventRecord{std::string(services::api::kAnalyticsEventIdLength, id), name, day + at, {}};
    };
    // Offsets of 23 and 2 hours fall on the 24th, giving two match_end events, and 30 hours is
    // 06:00 on the 25th. They are stored out of order on purpose of the check below, which expects
    // lines sorted by day and then by name.
    intake.Store("player-a", {event('1', "match_end", hours{23}), event('2', "ad_shown", hours{1}),
                              event('3', "match_end", hours{30}), event('4', "match_end", hours{2})},
                 day);
  }
  auto [printed, status] = RunToEnd("--analytics-summary --data " + folder);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(printed,
            "2026-12-24  ad_shown  1\n"
            "2026-12-24  match_end  2\n"
            "2026-12-25  match_end  1\n");
  EXPECT_EQ(RunToEnd("--analytics-summary").second, 2) << "the summary needs --data";
  EXPECT_EQ(RunToEnd("--ad-fill-rate 2").second, 2);
}

}  // namespace
