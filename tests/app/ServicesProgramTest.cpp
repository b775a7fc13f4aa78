#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/airhockey-services/ServicesOptions.h"
#include "support/LossyLink.h"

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
  EXPECT_EQ(ok.options.relayPortCount, 100);
  EXPECT_EQ(ParseServicesOptions({}).options.relayPortCount, 0) << "any free ports unless told";
  EXPECT_EQ(ParseServicesOptions({"--relay-ports", "7800-7800"}).options.relayPortCount, 1);
  const std::vector<std::vector<std::string>> refused = {
      {"--listen"},           {"--listen", "7700"},     {"--listen", "host:"},   {"--listen", ":7700"},
      {"--listen", "h:70000"}, {"--listen", "h:-1"},    {"--listen", "h:77x"},   {"--store", "disk"},
      {"--log-level", "loud"}, {"--data", ""},          {"--bogus"},             {"--relay", "7701"},
      {"--public-host", ""},  {"--relay-ports", "40000"}, {"--relay-ports", "40100-40000"},
      {"--relay-ports", "0-10"}, {"--relay-ports", "65000-70000"}, {"--relay-ports", "a-b"}, {"--relay-ports", "-5"},
  };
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
  const std::string range = std::to_string(firstPort) + "-" + std::to_string(firstPort + 3);
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    execl(AIRHOCKEY_SERVICES_PROGRAM, AIRHOCKEY_SERVICES_PROGRAM, "--listen", "127.0.0.1:0", "--relay", "127.0.0.1:0", "--log-level",
          "error", "--relay-ports", range.c_str(), "--public-host", "127.0.0.2", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  FILE* lines = fdopen(out[0], "r");
  char first[256] = {};
  ASSERT_NE(fgets(first, sizeof first, lines), nullptr);
  std::string line(first);
  ASSERT_EQ(line.rfind("listening http://127.0.0.1:", 0), 0u) << line;
  int port = std::stoi(line.substr(std::string("listening http://127.0.0.1:").size()));

  httplib::Client client("127.0.0.1", port);
  auto res = client.Post("/v1/auth/anonymous", R"({"profile":"player"})", "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  nlohmann::json signedIn = nlohmann::json::parse(res->body);
  EXPECT_FALSE(signedIn.at("playerId").get<std::string>().empty());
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
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  fclose(lines);
}

}  // namespace
