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

namespace {

TEST(ServicesOptions, ReadsEveryFlagAndRefusesWhatItCannotUse) {
  ServicesParse ok = ParseServicesOptions({"--listen", "0.0.0.0:8800", "--relay", "0.0.0.0:8801", "--public-host",
                                           "play.example", "--data", "srv", "--store", "memory", "--log-level",
                                           "warning"});
  ASSERT_TRUE(ok.error.empty()) << ok.error;
  EXPECT_EQ(ok.options.host, "0.0.0.0");
  EXPECT_EQ(ok.options.port, 8800);
  EXPECT_EQ(ok.options.relayHost, "0.0.0.0");
  EXPECT_EQ(ok.options.relayPort, 8801);
  EXPECT_EQ(ok.options.publicHost, "play.example");
  EXPECT_EQ(ok.options.dataFolder, "srv");
  EXPECT_EQ(ok.options.logLevel, engine::LogLevel::Warning);
  const std::vector<std::vector<std::string>> refused = {
      {"--listen"},           {"--listen", "7700"},     {"--listen", "host:"},   {"--listen", ":7700"},
      {"--listen", "h:70000"}, {"--listen", "h:-1"},    {"--listen", "h:77x"},   {"--store", "disk"},
      {"--log-level", "loud"}, {"--data", ""},          {"--bogus"},             {"--relay", "7701"},
      {"--public-host", ""},
  };
  for (const auto& args : refused) {
    EXPECT_FALSE(ParseServicesOptions(args).error.empty()) << args.front() << " " << (args.size() > 1 ? args[1] : "");
  }
}

// The program as a player would start it: on a free port, read from its first line, and
// stopped by a signal.
TEST(ServicesProgram, StartsAnswersSignInAndStopsOnASignal) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    execl(AIRHOCKEY_SERVICES_PROGRAM, AIRHOCKEY_SERVICES_PROGRAM, "--listen", "127.0.0.1:0", "--relay", "127.0.0.1:0", "--log-level",
          "error",
          static_cast<char*>(nullptr));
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
  EXPECT_FALSE(nlohmann::json::parse(res->body).at("playerId").get<std::string>().empty());

  kill(child, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  fclose(lines);
}

}  // namespace
