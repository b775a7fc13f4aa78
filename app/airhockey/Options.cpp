#include "app/airhockey/Options.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "app/airhockey/CommandNames.h"
#include "services/client/ServicesAddress.h"

namespace {

template <class T>
bool ParseNumber(const std::string& text, T& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

}  // namespace

ParseResult ParseOptions(const std::vector<std::string>& args) {
  ParseResult result;
  Options& o = result.options;
  bool sawAt = false;
  bool sawMatches = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& flag = args[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        result.error = flag + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (flag == "--headless") {
      o.headless = true;
    } else if (flag == "--help" || flag == "-h") {
      o.help = true;
    } else if (flag == "--frames") {
      if (!value(v)) break;
      int64_t n = 0;
      if (!ParseNumber(v, n) || n < 0) {
        result.error = "--frames needs a whole number of frames, 0 or more (got '" + v + "')";
        break;
      }
      o.frames = n;
    } else if (flag == "--seed") {
      if (!value(v)) break;
      uint64_t n = 0;
      if (!ParseNumber(v, n)) {
        result.error = "--seed needs a non-negative whole number (got '" + v + "')";
        break;
      }
      o.seed = n;
    } else if (flag == "--profile") {
      if (!value(v)) break;
      if (v.empty()) {
        result.error = "--profile needs a folder";
        break;
      }
      o.profile = v;
    } else if (flag == "--mode") {
      if (!value(v)) break;
      o.mode = FromName(kModeNames, v);
      if (!o.mode) {
        result.error = "--mode is " + Choices(kModeNames) + " (got '" + v + "')";
        break;
      }
    } else if (flag == "--difficulty") {
      if (!value(v)) break;
      std::optional<Settings::Difficulty> d = FromName(kDifficultyNames, v);
      if (!d) {
        result.error = "--difficulty is " + Choices(kDifficultyNames) + " (got '" + v + "')";
        break;
      }
      o.difficulty = *d;
    } else if (flag == "--matches") {
      if (!value(v)) break;
      int n = 0;
      if (!ParseNumber(v, n) || n < 1 || n > 100000) {
        result.error = "--matches needs a whole number from 1 (got '" + v + "')";
        break;
      }
      o.matches = n;
      sawMatches = true;
    } else if (flag == "--autoplay") {
      o.autoplay = true;
    } else if (flag == "--report") {
      o.report = true;
    } else if (flag == "--net-panel") {
      o.netPanel = true;
    } else if (flag == "--trace-hash") {
      o.traceHash = true;
    } else if (flag == "--screenshot") {
      if (!value(v)) break;
      if (v.empty()) {
        result.error = "--screenshot needs a file name";
        break;
      }
      o.screenshot = v;
    } else if (flag == "--at") {
      if (!value(v)) break;
      double seconds = 0;
      if (!ParseNumber(v, seconds) || !(seconds >= 0.0) || seconds > 86400.0) {
        result.error = "--at needs a number of seconds, 0 or more (got '" + v + "')";
        break;
      }
      o.at = seconds;
      sawAt = true;
    } else if (flag == "--at-result") {
      if (!value(v)) break;
      double seconds = 0;
      if (!ParseNumber(v, seconds) || !(seconds >= 0.0) || seconds > 3600.0) {
        result.error = "--at-result needs a number of seconds, 0 or more (got '" + v + "')";
        break;
      }
      o.atResult = seconds;
    } else if (flag == "--show") {
      if (!value(v)) break;
      // A frame's class name: it becomes part of an asset path, so nothing else gets through.
      bool name = !v.empty() && v.size() <= 64 &&
                  std::all_of(v.begin(), v.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
      if (!name) {
        result.error = "--show needs a window's name, letters and digits only (got '" + v + "')";
        break;
      }
      o.show = v;
    } else if (flag == "--renderer") {
      if (!value(v)) break;
      o.renderer = engine::RendererRequestFromName(v);
      if (!o.renderer) {
        result.error = "--renderer is auto, software or accelerated (got '" + v + "')";
        break;
      }
    } else if (flag == "--size") {
      if (!value(v)) break;
      std::size_t x = v.find('x');
      int w = 0, h = 0;
      if (x == std::string::npos || !ParseNumber(v.substr(0, x), w) || !ParseNumber(v.substr(x + 1), h) || w < 16 ||
          h < 16 || w > 8192 || h > 8192) {
        result.error = "--size needs WIDTHxHEIGHT in pixels, each 16 to 8192 (got '" + v + "')";
        break;
      }
      o.width = w;
      o.height = h;
    } else if (flag == "--services") {
      if (!value(v)) break;
      if (!services::client::IsServicesSetting(v)) {
        result.error = "--services needs http://host:port, or embedded (got '" + v + "')";
        break;
      }
      o.services = v;
    } else {
      result.error = "unknown option '" + flag + "'";
      break;
    }
  }
  if (result.error.empty() && sawAt && !o.screenshot) result.error = "--at only goes with --screenshot";
  if (result.error.empty() && sawMatches && !o.mode) result.error = "--matches only goes with --mode";
  if (result.error.empty() && o.atResult && (!o.screenshot || !o.mode)) {
    result.error = "--at-result goes with --screenshot and --mode";
  }
  if (result.error.empty() && sawAt && o.atResult) result.error = "--at and --at-result do not go together";
  // A window's clock is the wall's, so its hash would differ from run to run.
  if (result.error.empty() && o.traceHash && !o.headless) result.error = "--trace-hash only goes with --headless";
  // Headless pictures are always drawn in software, into memory.
  if (result.error.empty() && o.renderer && o.headless) result.error = "--renderer only goes with a window, not --headless";
  return result;
}

std::string Usage() {
  return std::string(
             "usage: airhockey [options]\n"
             "  --headless       run without a window or audio, as fast as the CPU allows\n"
         "  --frames N       stop after N frames\n"
         "  --seed N         seed of the random generator (a headless run then repeats exactly)\n"
         "  --profile DIR    folder of the saved state (default: the per-user data folder)\n") +
         "  --mode MODE      start a match at once: " + Choices(kModeNames) + "\n" +
         "  --difficulty D   the bot for one-player matches: " + Choices(kDifficultyNames) + "\n" +
         "  --autoplay       a bot policy plays the human paddles through touches\n"
         "  --matches N      play N matches (replaying, or climbing the challenge), then stop\n"
         "  --report         print one JSON line per match\n"
         "  --trace-hash     with --headless: at the end, print a hash of the puck's and paddles' positions\n"
         "  --screenshot FILE  save the frame at --at SECONDS of the run as a PNG, then stop\n"
         "  --at SECONDS     when to take the screenshot (default 0: the first frame)\n"
         "  --at-result S    take it S seconds after the last match's result screen opens\n"
         "  --show WINDOW    open a window over the menu at start (BallPopup, JoystickPopup, SettingPopup...)\n"
         "  --size WxH       screenshot size, and the screen size when headless (default 1080x1920)\n"
         "  --services URL   the online services at http://host:port (default: the setting, embedded)\n"
         "  --net-panel      a developer's panel at the top-left: host a network game, or join one by address\n"
         "  --renderer R     a window's renderer: auto (the default: software where the only OpenGL\n"
         "                   draws on the CPU), software or accelerated\n"
         "  --help           show this text\n";
}
