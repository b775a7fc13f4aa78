#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/log/Log.h"

// The command line of airhockey-services.
struct ServicesOptions {
  std::string host = "127.0.0.1";
  int port = 7700;
  std::string relayHost = "127.0.0.1";
  int relayPort = 7701;
  std::string publicHost;  // the relay's listen host when empty
  int relayFirstPort = 0;  // the allocations' ports, [first, first + count); any free ones when count is 0
  int relayPortCount = 0;
  std::optional<std::string> dataFolder;  // accounts on disk; in memory when not given
  std::string store = "memory";           // where lobbies and allocations live
  engine::LogLevel logLevel = engine::LogLevel::Info;
  // The house ads' folder; the program's own assets/ads when not given.
  std::optional<std::string> adsFolder;
  double adFillRate = 1.0;
  int adLatencyMs = 0;
  std::string consentRegion = "other";
  // Print what the data folder's analytics hold, and serve nothing.
  bool analyticsSummary = false;
  bool help = false;
};

struct ServicesParse {
  ServicesOptions options;
  std::string error;  // empty when the line was understood
};

ServicesParse ParseServicesOptions(const std::vector<std::string>& args);
std::string ServicesUsage();

// "HOST:PORT" with a port 0 to 65535; false for anything else.
bool ParseHostPort(const std::string& text, std::string& host, int& port);
