#include "app/airhockey/Options.h"

#include <charconv>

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
    } else {
      result.error = "unknown option '" + flag + "'";
      break;
    }
  }
  return result;
}

std::string Usage() {
  return "usage: airhockey [options]\n"
         "  --headless       run without a window or audio, as fast as the CPU allows\n"
         "  --frames N       stop after N frames\n"
         "  --seed N         seed of the random generator (a headless run then repeats exactly)\n"
         "  --profile DIR    folder of the saved state (default: the per-user data folder)\n"
         "  --help           show this text\n";
}
