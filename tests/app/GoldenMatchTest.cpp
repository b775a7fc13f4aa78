#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/airhockey/TraceHash.h"
#include "support/ScratchFolder.h"

// The golden match: a seeded headless match whose trace hash (the puck's and both paddles'
// positions on every frame) is recorded in tests/app/data/golden-match.txt. Any change that
// makes a match play differently, by as little as a float's last bit, changes the hash.
//
// When that is meant (a bot tuned, the physics changed), record the new match and commit the
// file with the change:
//   AIRHOCKEY_UPDATE_GOLDEN=1 ctest --test-dir build -R GoldenMatch
// The normal build and the sanitizer build play the match alike, so one recorded hash serves
// both; should a compiler ever make them differ, keep the recorded hash for the normal build
// and let the sanitizer build compare only its two processes.

namespace {

const std::vector<std::string> kGoldenRun = {"--headless", "--mode",  "one-player", "--difficulty", "hard",
                                             "--autoplay", "--seed",  "1",          "--frames",     "3600",
                                             // More matches than the frames hold, so a quick match never cuts the run short.
                                             "--matches", "5", "--trace-hash",
                                             // Ads load over the network in wall time, which no seed repeats.
                                             "--no-ads"};

struct Trace {
  std::string hash;
  long long frames = -1;
  int status = -1;
};

std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The program run as its own process, with a fresh profile.
Trace RunProgram(const std::vector<std::string>& args) {
  enginetest::ScratchFolder profile("airhockey-golden");
  std::string command = Quoted(AIRHOCKEY_PROGRAM) + " --profile " + Quoted(profile.path().string());
  for (const std::string& a : args) command += " " + Quoted(a);
  command += " 2>/dev/null";
  Trace trace;
  FILE* out = popen(command.c_str(), "r");
  if (out == nullptr) return trace;
  std::string text;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, out) != nullptr) text += buffer;
  trace.status = pclose(out);
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string tag, hash, framesWord;
    if (words >> tag >> hash >> framesWord >> trace.frames && tag == "trace-hash" && framesWord == "frames") {
      trace.hash = hash;
    }
  }
  return trace;
}

struct Golden {
  std::string hash;
  long long frames = -1;
};

Golden ReadGolden() {
  Golden g;
  std::ifstream in(AIRHOCKEY_GOLDEN_FILE);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key == "hash") words >> g.hash;
    if (key == "frames") words >> g.frames;
  }
  return g;
}

void WriteGolden(const Trace& t) {
  std::ofstream out(AIRHOCKEY_GOLDEN_FILE, std::ios::trunc);
  out << "# The golden match: the trace hash of\n"
         "#   airhockey --headless --mode one-player --difficulty hard --autoplay --seed 1 --frames 3600 --matches 5 --trace-hash --no-ads\n"
         "# (the normal and the sanitizer build agree), checked by tests/app/GoldenMatchTest.cpp.\n"
         "# When a change of behaviour is meant, rewrite it with\n"
         "#   AIRHOCKEY_UPDATE_GOLDEN=1 ctest --test-dir build -R GoldenMatch\n"
         "# and commit it with that change.\n"
      << "frames " << t.frames << "\n"
      << "hash " << t.hash << "\n";
}

TEST(TraceHash, IsFnv1a64OverTheBytesInOrder) {
  struct Case {
    const char* text;
    const char* hex;
  };
  // The published FNV-1a test vectors.
  for (const Case& c : {Case{"", "cbf29ce484222325"}, Case{"a", "af63dc4c8601ec8c"}, Case{"foobar", "85944171f73967e8"}}) {
    Fnv1a64 h;
    h.Add(c.text, std::string(c.text).size());
    EXPECT_EQ(h.Hex(), c.hex) << '"' << c.text << '"';
  }
  // A float goes in as its four bytes, lowest first: 1.0f is 00 00 80 3f.
  Fnv1a64 asFloat, asBytes;
  asFloat.Add(1.0f);
  const unsigned char bytes[4] = {0x00, 0x00, 0x80, 0x3f};
  asBytes.Add(bytes, 4);
  EXPECT_EQ(asFloat.Value(), asBytes.Value());
  Fnv1a64 nextFloat;
  nextFloat.Add(std::nextafter(1.0f, 2.0f));
  EXPECT_NE(nextFloat.Value(), asFloat.Value()) << "the last bit counts";
}

TEST(GoldenMatch, TwoProcessesPlayTheSeededMatchAlike) {
  Trace a = RunProgram(kGoldenRun);
  Trace b = RunProgram(kGoldenRun);
  ASSERT_EQ(a.status, 0) << "the program failed";
  ASSERT_EQ(a.frames, 3600) << "no trace-hash line, or a short run";
  EXPECT_EQ(b.hash, a.hash) << "the same seed and flags played a different match in another process: something "
                               "in the match reads a clock, an address or an unseeded random number";
  std::vector<std::string> otherSeed = kGoldenRun;
  otherSeed[7] = "2";
  EXPECT_NE(RunProgram(otherSeed).hash, a.hash) << "the hash does not follow the play";
}

TEST(GoldenMatch, TheSeededMatchPlaysAsRecorded) {
  Trace now = RunProgram(kGoldenRun);
  ASSERT_EQ(now.status, 0);
  ASSERT_FALSE(now.hash.empty()) << "no trace-hash line";
  const char* update = std::getenv("AIRHOCKEY_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    WriteGolden(now);
    GTEST_SKIP() << "recorded the golden match afresh: " << now.hash << "; commit tests/app/data/golden-match.txt";
  }
  Golden recorded = ReadGolden();
  ASSERT_FALSE(recorded.hash.empty()) << "tests/app/data/golden-match.txt holds no hash; record one with "
                                         "AIRHOCKEY_UPDATE_GOLDEN=1 ctest --test-dir build -R GoldenMatch";
  EXPECT_EQ(now.frames, recorded.frames);
  EXPECT_EQ(now.hash, recorded.hash)
      << "The seeded match no longer plays as recorded in tests/app/data/golden-match.txt.\n"
         "If this change is meant to change how matches play, record the new match with\n"
         "  AIRHOCKEY_UPDATE_GOLDEN=1 ctest --test-dir build -R GoldenMatch\n"
         "and commit the file together with the change, saying why in the message.\n"
         "If it is not meant, the change alters the match somewhere: compare the trace hash of\n"
         "  airhockey --headless --mode one-player --difficulty hard --autoplay --seed 1 --frames 3600 --matches 5 --trace-hash --no-ads\n"
         "before and after it, with fewer --frames to find the first frame that differs.";
}

}  // namespace
