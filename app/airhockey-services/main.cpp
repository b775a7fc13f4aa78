// airhockey-services: the game's online services as a program of their own, for a machine that
// hosts players other than its own.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/airhockey-services/ServicesOptions.h"
#include "engine/assets/Resources.h"
#include "engine/log/Log.h"
#include "services/server/ServicesServer.h"
#include "services/server/ads/AnalyticsIntake.h"

namespace {
// A volatile sig_atomic_t is a type that a signal handler may write while the main loop reads it.
// The handler only sets it, and the shutdown work is done in main.
volatile std::sig_atomic_t g_stop = 0;
void AskToStop(int) { g_stop = 1; }

// One line per day and event name, for a look at what games report without a database tool.
int PrintAnalyticsSummary(const std::filesystem::path& dataFolder) {
  // Errors thrown while reading, for example over the database file, become one line on standard
  // error and exit code 1. Rows already printed stay printed.
  try {
    for (const services::server::AnalyticsSummaryRow& row :
         services::server::ReadAnalyticsSummary(dataFolder / "analytics.sqlite")) {
      std::printf("%s  %s  %lld\n", row.day.c_str(), row.name.c_str(), static_cast<long long>(row.count));
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "airhockey-services: %s\n", e.what());
    return 1;
  }
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  // Skips argv[0], the program's name, which the parser would refuse as an unknown flag.
  ServicesParse parsed = ParseServicesOptions(std::vector<std::string>(argv + 1, argv + argc));
  // Exit code 2 means the command line was not understood; 1 is kept for failures while running.
  // The error is tested before anything in the options is used.
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "airhockey-services: %s\n", parsed.error.c_str());
    return 2;
  }
  if (parsed.options.help) {
    std::fputs(ServicesUsage().c_str(), stdout);
    return 0;
  }
  engine::Log::SetMinimumLevel(parsed.options.logLevel);
  // The dereference relies on two earlier steps: the parser reports an error when the summary has
  // no folder, unless help was asked for, and help has already returned above.
  if (parsed.options.analyticsSummary) return PrintAnalyticsSummary(*parsed.options.dataFolder);
  services::server::ServerOptions options;
  options.host = parsed.options.host;
  options.port = parsed.options.port;
  options.relayHost = parsed.options.relayHost;
  options.relayPort = parsed.options.relayPort;
  options.publicHost = parsed.options.publicHost;
  // The parser keeps both numbers within 16 bits: the widest range, 1-65535, has a count of 65535.
  // Both are 0 when the flag is not given.
  options.relayFirstAllocationPort = static_cast<std::uint16_t>(parsed.options.relayFirstPort);
  options.relayAllocationPortCount = static_cast<std::uint16_t>(parsed.options.relayPortCount);
  if (parsed.options.dataFolder) options.dataFolder = *parsed.options.dataFolder;
  // A folder from the command line wins over the program's own assets. When neither is found,
  // adsFolder keeps the default of ServerOptions.
  if (parsed.options.adsFolder) {
    options.adsFolder = *parsed.options.adsFolder;
  } else if (auto assets = engine::Resources::FindAssetsRoot(argv[0])) {
    options.adsFolder = *assets / "ads";
  }
  options.adFillRate = parsed.options.adFillRate;
  options.adLatencyMs = parsed.options.adLatencyMs;
  options.consentRegion = parsed.options.consentRegion;
  std::unique_ptr<services::server::ServicesServer> server;
  // Construction reports failure by throwing, Start by returning false with a text. Both end in
  // exit code 1.
  try {
    server = std::make_unique<services::server::ServicesServer>(options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "airhockey-services: %s\n", e.what());
    return 1;
  }
  std::string error;
  if (!server->Start(error)) {
    std::fprintf(stderr, "airhockey-services: %s\n", error.c_str());
    return 1;
  }
  // The address goes to standard output too, so a script that asked for port 0 can read it.
  std::printf("listening %s relay %d\n", server->BaseUrl().c_str(), server->RelayPort());
  // Output to a pipe is usually held in a buffer, so without the flush a waiting script might not
  // see the address while the server runs.
  std::fflush(stdout);
  std::signal(SIGINT, AskToStop);
  std::signal(SIGTERM, AskToStop);
  // Looks at the flag and the server about every 50 ms. The loop also ends when the server stops
  // running by itself, and the exit code is 0 in that case too.
  while (g_stop == 0 && server->IsRunning()) {
    struct timespec tick {0, 50'000'000};
    nanosleep(&tick, nullptr);
  }
  server->Stop();
  return 0;
}
