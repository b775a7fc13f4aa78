/*
 * Turns the words of the command line into an Options value or a single error message, and builds
 * the help text. ParseOptions reads the words once from left to right, checking each value on its
 * own, and then tests which options may stand together. Those tests wait until the end because
 * options can come in any order. The first problem found is the one reported, and a caller has to
 * look at the error before using the options, which may be half filled. The names offered for
 * modes and difficulties come from the same tables in the parser's errors and in the help.
 */
#include "app/airhockey/Options.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "app/airhockey/CommandNames.h"
#include "services/client/ServicesAddress.h"

namespace {

// Succeeds only when the whole text is one number that fits T. The pointer check turns down "12x",
// where from_chars stops happily after 12, and the error code covers empty text and overflow.
// from_chars also takes no leading space or plus sign. For a floating T it does accept "nan" and
// "inf", so callers have to bound the result themselves.
template <class T>
bool ParseNumber(const std::string& text, T& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

}  // namespace

// The words must come without the program's name, since the first one is already read as an
// option. An option given twice keeps its last value. A break anywhere in the chain leaves the
// loop, so nothing after the first bad word is read.
ParseResult ParseOptions(const std::vector<std::string>& args) {
  ParseResult result;
  Options& o = result.options;
  // These three options have plain fields with defaults, so the field alone can't tell "--at 0"
  // from no --at. The flags remember that the option was typed, for the pairing rules after the
  // loop.
  bool sawAt = false;
  bool sawMatches = false;
  bool sawTimeout = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& flag = args[i];
    // Takes the next word as the option's value and moves i past it, so the loop doesn't read it
    // again as an option. The word is taken whatever it looks like: "--profile --headless" names a
    // folder called "--headless". The message stays right after i moves, because flag still refers
    // to the option's own word.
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
      // Parsing goes on after this, so a later mistake on the line still ends in an error with
      // help set.
      o.help = true;
    } else if (flag == "--frames") {
      if (!value(v)) break;
      int64_t n = 0;
      // The count is signed, so "-5" parses and needs the range test to be refused. 0 is allowed.
      if (!ParseNumber(v, n) || n < 0) {
        result.error = "--frames needs a whole number of frames, 0 or more (got '" + v + "')";
        break;
      }
      o.frames = n;
    } else if (flag == "--seed") {
      if (!value(v)) break;
      uint64_t n = 0;
      // No sign test is needed here: for an unsigned type from_chars refuses "-1" instead of
      // wrapping it to a huge seed.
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
    } else if (flag == "--no-ads") {
      o.noAds = true;
    } else if (flag == "--dev") {
      o.dev = true;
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
      // Written as !(seconds >= 0.0) because "nan" parses and every comparison with it is false; a
      // plain seconds < 0.0 would let it in. The upper bound stops "inf".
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
      // The separate empty test matters, since all_of is true for an empty text.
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
      // The test for a missing x has to come first: npos + 1 wraps to 0, and the second substr
      // would then read the whole text as a height. "1080x1920" splits at 4 into 1080 and 1920,
      // while "10x20x30" fails because "20x30" isn't a whole number.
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
    } else if (flag == "--online") {
      if (!value(v)) break;
      if (v == "create") {
        o.online = Options::Online::Create;
      } else if (v == "quick") {
        o.online = Options::Online::Quick;
      } else if (v == "join-code") {
        // This way takes a second word, so value runs again and v changes from "join-code" to the
        // code itself.
        if (!value(v)) break;
        // The copy is put in capitals so that "abc123" is kept as "ABC123", while the error can
        // still quote v as typed.
        std::string code = v;
        std::transform(code.begin(), code.end(), code.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        // The lobby service's codes: six letters and digits.
        bool wellFormed = code.size() == 6 && std::all_of(code.begin(), code.end(), [](unsigned char c) {
                            return std::isalnum(c) != 0;
                          });
        if (!wellFormed) {
          result.error = "--online join-code needs a lobby code of six letters and digits (got '" + v + "')";
          break;
        }
        o.online = Options::Online::JoinCode;
        o.lobbyCode = code;
      } else {
        result.error = "--online is create, join-code CODE or quick (got '" + v + "')";
        break;
      }
    } else if (flag == "--name") {
      if (!value(v)) break;
      // An empty name counts as blank too, because all_of is true when there is nothing to test.
      // The limit of 64 is in bytes, so a name in UTF-8 with accented or non-Latin letters reaches
      // it with fewer characters.
      bool blank = std::all_of(v.begin(), v.end(), [](unsigned char c) { return std::isspace(c) != 0; });
      if (blank || v.size() > 64) {
        result.error = "--name needs a name of 1 to 64 bytes, not only spaces (got '" + v + "')";
        break;
      }
      o.name = v;
    } else if (flag == "--pace") {
      if (!value(v)) break;
      double pace = 0;
      // Zero is refused here, as HeadlessPace uses 0.0 for a run with no pace given.
      if (!ParseNumber(v, pace) || !(pace > 0.0) || pace > 100.0) {
        result.error = "--pace needs game seconds per wall second, above 0 and at most 100 (got '" + v + "')";
        break;
      }
      o.pace = pace;
    } else if (flag == "--timeout") {
      if (!value(v)) break;
      double seconds = 0;
      if (!ParseNumber(v, seconds) || !(seconds > 0.0) || seconds > 86400.0) {
        result.error = "--timeout needs a number of seconds above 0 (got '" + v + "')";
        break;
      }
      o.timeout = seconds;
      sawTimeout = true;
    } else {
      result.error = "unknown option '" + flag + "'";
      break;
    }
  }
  // Each rule from here on runs only while the error is empty, so their order decides which
  // message wins: "--online quick --mode M" without --headless is told about --mode, not about
  // --headless.
  if (result.error.empty() && sawAt && !o.screenshot) result.error = "--at only goes with --screenshot";
  if (result.error.empty() && sawMatches && !o.mode && !o.online) result.error = "--matches only goes with --mode or --online";
  if (result.error.empty() && o.online && o.mode) result.error = "--online and --mode do not go together";
  if (result.error.empty() && o.online && !o.headless) result.error = "--online only goes with --headless";
  if (result.error.empty() && o.name && !o.online) result.error = "--name only goes with --online";
  if (result.error.empty() && sawTimeout && !o.online) result.error = "--timeout only goes with --online";
  if (result.error.empty() && o.pace && !o.headless) result.error = "--pace only goes with --headless";
  // A paced run follows the wall, and an online one another machine too: neither repeats.
  if (result.error.empty() && o.traceHash && (o.pace || o.online)) result.error = "--trace-hash does not go with --pace or --online";
  if (result.error.empty() && o.atResult && (!o.screenshot || !o.mode)) {
    result.error = "--at-result goes with --screenshot and --mode";
  }
  // Reached by a line such as "--screenshot a.png --mode M --at 3 --at-result 2", which passes
  // both rules on their own but names two moments for one picture. "--at 0" counts as well,
  // through sawAt.
  if (result.error.empty() && sawAt && o.atResult) result.error = "--at and --at-result do not go together";
  // A window's clock is the wall's, so its hash would differ from run to run.
  if (result.error.empty() && o.traceHash && !o.headless) result.error = "--trace-hash only goes with --headless";
  // Headless pictures are always drawn in software, into memory.
  if (result.error.empty() && o.renderer && o.headless) result.error = "--renderer only goes with a window, not --headless";
  return result;
}

std::string Usage() {
  // The first block is wrapped in std::string because two literals can't be joined with +; from
  // there each + extends a string. The defaults in the text, such as 600 and 1080x1920, are typed
  // by hand and have to follow the ones in Options.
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
         "  --online WAY     with --headless: play online without taps: create (a private lobby; its code\n"
         "                   is printed as a JSON line), join-code CODE, or quick (join a public lobby)\n"
         "  --name NAME      the online name\n"
         "  --pace X         with --headless: game seconds per wall second (default: as fast as the CPU\n"
         "                   allows; 1 for --online)\n"
         "  --timeout S      an --online run that has not finished after S wall seconds fails (default 600)\n"
         "  --report         print one JSON line per match\n"
         "  --trace-hash     with --headless: at the end, print a hash of the puck's and paddles' positions\n"
         "  --screenshot FILE  save the frame at --at SECONDS of the run as a PNG, then stop\n"
         "  --at SECONDS     when to take the screenshot (default 0: the first frame)\n"
         "  --at-result S    take it S seconds after the last match's result screen opens\n"
         "  --show WINDOW    open a window over the menu at start (BallPopup, JoystickPopup, SettingPopup...)\n"
         "  --size WxH       screenshot size, and the screen size when headless (default 1080x1920)\n"
         "  --services URL   the online services at http://host:port (default: the setting, embedded)\n"
         "  --net-panel      a developer's panel at the top-left: host a network game, or join one by address\n"
         "  --no-ads         no ad network: nothing loads or shows (a rewarded video says it did not load)\n"
         "  --dev            developer switches in the settings popup (no ads)\n"
         "  --renderer R     a window's renderer: auto (the default: software where the only OpenGL\n"
         "                   draws on the CPU), software or accelerated\n"
         "  --help           show this text\n";
}
