/*
 * Turns the command-line arguments into a ServicesParse: a set of options plus an error text that
 * stays empty on success. The parser walks the arguments once from left to right, writes each
 * accepted value into the options over its default, and returns at the first one it can't accept.
 * Options set before that point stay in the result, so a caller has to look at the error before
 * using them. The HOST:PORT splitter serves both address flags, and the usage text describes the
 * same flags, defaults and ranges in words.
 */
#include "app/airhockey-services/ServicesOptions.h"

#include <charconv>

// Writes host and port only after every check has passed, so a false return leaves the caller's
// values as they were.
bool ParseHostPort(const std::string& text, std::string& host, int& port) {
  // The last colon splits the text, so a host may hold colons itself: "::1:7700" gives host "::1"
  // and port 7700.
  std::size_t colon = text.rfind(':');
  // Refuses text with no colon, with nothing before it (":7700") or with nothing after it
  // ("localhost:").
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
  int value = -1;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data() + colon + 1, end, value);
  // Reading must stop exactly at the end, which turns away "7700x". A number too large for int
  // comes back as an error code, and 70000 fits an int but fails the range check.
  if (ec != std::errc() || ptr != end || value < 0 || value > 65535) return false;
  host = text.substr(0, colon);
  port = value;
  return true;
}

// A flag given twice keeps its last value, since each accepted one overwrites the field. --help
// doesn't end the walk, so a bad flag after it is still reported as an error.
ServicesParse ParseServicesOptions(const std::vector<std::string>& args) {
  ServicesParse result;
  ServicesOptions& o = result.options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& flag = args[i];
    // Fetches the argument after the flag and moves i onto it, so the loop's own step then passes
    // over it. It must be called at most once per flag. The flag reference still names the flag
    // afterwards, because it is bound to the element and not to i.
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) {
        result.error = flag + " needs a value";
        return std::nullopt;
      }
      return args[++i];
    };
    if (flag == "--help" || flag == "-h") {
      o.help = true;
    } else if (flag == "--listen") {
      std::optional<std::string> v = value();
      if (!v) return result;
      if (!ParseHostPort(*v, o.host, o.port)) {
        result.error = "--listen takes HOST:PORT, for example 127.0.0.1:7700, not '" + *v + "'";
        return result;
      }
    } else if (flag == "--relay") {
      std::optional<std::string> v = value();
      if (!v) return result;
      if (!ParseHostPort(*v, o.relayHost, o.relayPort)) {
        result.error = "--relay takes HOST:PORT, for example 127.0.0.1:7701, not '" + *v + "'";
        return result;
      }
    } else if (flag == "--public-host") {
      std::optional<std::string> v = value();
      if (!v) return result;
      if (v->empty()) {
        result.error = "--public-host takes a host name or address";
        return result;
      }
      o.publicHost = *v;
    } else if (flag == "--relay-ports") {
      std::optional<std::string> v = value();
      if (!v) return result;
      // Splits at the first dash, so a leading minus leaves an empty first half and is refused.
      std::size_t dash = v->find('-');
      int first = 0, last = 0;
      // True only when the whole text is one integer: "40999x" and the empty half of "40000-" both
      // fail.
      auto number = [](const std::string& text, int& out) {
        auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
        return !text.empty() && ec == std::errc() && ptr == text.data() + text.size();
      };
      // A second dash ends up in the last part: "1-2-3" leaves "2-3", which is not read to its
      // end, and "5--9" gives -9, which is below first.
      if (dash == std::string::npos || !number(v->substr(0, dash), first) || !number(v->substr(dash + 1), last) ||
          first < 1 || last > 65535 || last < first) {
        result.error = "--relay-ports takes FIRST-LAST, for example 40000-40999, not '" + *v + "'";
        return result;
      }
      o.relayFirstPort = first;
      // Both ends are included: 40000-40999 gives 40999 - 40000 + 1 = 1000 ports, and 7000-7000
      // gives one. An accepted range therefore has a count of at least 1, which keeps it apart
      // from the default 0.
      o.relayPortCount = last - first + 1;
    } else if (flag == "--data") {
      std::optional<std::string> v = value();
      if (!v) return result;
      if (v->empty()) {
        result.error = "--data takes a folder";
        return result;
      }
      o.dataFolder = *v;
    } else if (flag == "--store") {
      std::optional<std::string> v = value();
      if (!v) return result;
      // Any other name is refused here, at the command line, so o.store can only hold "memory".
      if (*v != "memory") {
        result.error = "--store knows only 'memory' so far, not '" + *v + "'";
        return result;
      }
      o.store = *v;
    } else if (flag == "--log-level") {
      std::optional<std::string> v = value();
      if (!v) return result;
      if (*v == "info") {
        o.logLevel = engine::LogLevel::Info;
      } else if (*v == "warning") {
        o.logLevel = engine::LogLevel::Warning;
      } else if (*v == "error") {
        o.logLevel = engine::LogLevel::Error;
      } else {
        result.error = "--log-level takes info, warning or error, not '" + *v + "'";
        return result;
      }
    } else if (flag == "--ads") {
      std::optional<std::string> v = value();
      if (!v) return result;
      if (v->empty()) {
        result.error = "--ads takes a folder";
        return result;
      }
      o.adsFolder = *v;
    } else if (flag == "--ad-fill-rate") {
      std::optional<std::string> v = value();
      if (!v) return result;
      double rate = -1.0;
      const char* end = v->data() + v->size();
      auto [ptr, ec] = std::from_chars(v->data(), end, rate);
      // The range is written as a negated "inside" test so that NaN, which from_chars can read and
      // which fails every comparison, is refused too. Both ends, 0 and 1, are allowed.
      if (v->empty() || ec != std::errc() || ptr != end || !(rate >= 0.0 && rate <= 1.0)) {
        result.error = "--ad-fill-rate takes a share from 0 to 1, for example 0.5, not '" + *v + "'";
        return result;
      }
      o.adFillRate = rate;
    } else if (flag == "--ad-latency-ms") {
      std::optional<std::string> v = value();
      if (!v) return result;
      int ms = -1;
      const char* end = v->data() + v->size();
      auto [ptr, ec] = std::from_chars(v->data(), end, ms);
      // The starting -1 is no valid latency. "250ms" stops before the end of the text and is
      // refused, while 0 and 60000 both pass.
      if (v->empty() || ec != std::errc() || ptr != end || ms < 0 || ms > 60'000) {
        result.error = "--ad-latency-ms takes milliseconds from 0 to 60000, not '" + *v + "'";
        return result;
      }
      o.adLatencyMs = ms;
    } else if (flag == "--consent-region") {
      std::optional<std::string> v = value();
      if (!v) return result;
      // The match is exact and case-sensitive, so "EEA" is refused.
      if (*v != "eea" && *v != "other") {
        result.error = "--consent-region takes eea or other, not '" + *v + "'";
        return result;
      }
      o.consentRegion = *v;
    } else if (flag == "--analytics-summary") {
      o.analyticsSummary = true;
    } else {
      result.error = "unknown flag '" + flag + "' (see --help)";
      return result;
    }
  }
  // Checked after the loop because --data may come before or after --analytics-summary. Main
  // relies on this when it dereferences dataFolder. With --help the check is skipped, so the help
  // can still be shown.
  if (o.analyticsSummary && !o.dataFolder && !o.help) {
    result.error = "--analytics-summary reads DIR/analytics.sqlite: give the folder with --data DIR";
  }
  return result;
}

// The defaults and ranges here are plain text, not taken from ServicesOptions or the checks above.
// A change to either has to be repeated here.
std::string ServicesUsage() {
  return "usage: airhockey-services [flags]\n"
         "The online services of the game: sign-in, lobbies with their event streams, relay allocations,\n"
         "house ads, consent and analytics.\n"
         "  --listen HOST:PORT   where the HTTP API answers (default 127.0.0.1:7700; port 0 picks a free one)\n"
         "  --relay HOST:PORT    where the UDP relay listens (default 127.0.0.1:7701); each allocation takes a port of its own\n"
         "  --public-host NAME   the host name players are told to reach the relay at (default: the relay's host)\n"
         "  --relay-ports A-B    the UDP ports relay allocations take, A to B (default: any free ones), for a\n"
         "                       firewall to open, or a forwarder standing in for the relay to listen on\n"
         "  --data DIR           keep accounts in DIR/accounts.sqlite, so players keep their ids across restarts,\n"
         "                       and analytics in DIR/analytics.sqlite\n"
         "  --store memory       where lobbies and allocations live (only memory so far)\n"
         "  --ads DIR            serve the house ads of DIR, one JSON file per creative (default: the program's\n"
         "                       assets/ads); with none, every ad request is a no-fill\n"
         "  --ad-fill-rate R     the share of ad requests that get an ad, 0 to 1 (default 1)\n"
         "  --ad-latency-ms N    how long each ad answer waits, 0 to 60000 (default 0)\n"
         "  --consent-region R   eea (players are asked for consent) or other (default other)\n"
         "  --analytics-summary  print events per day and name from DIR/analytics.sqlite (with --data DIR)\n"
         "                       and exit without serving\n"
         "  --log-level LEVEL    info (one line per request), warning or error\n"
         "  --help               this text\n";
}
