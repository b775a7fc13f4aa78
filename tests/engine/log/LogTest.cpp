/*
 * Checks how log messages are formatted and how LogCapture collects them. Captures nest, with the
 * innermost receiving the lines, and may be written to from several threads at once.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/log/Log.h"

namespace {

struct FormatCase {
  const char* pattern;
  std::string expected;
};

TEST(LogFormat, PlaceholdersTable) {
  // Every row gets the same arguments, 2 and "x". Unused arguments are ignored, a placeholder
  // without an argument stays as written, and doubled braces give single ones.
  const FormatCase cases[] = {
      {"p{} win", "p2 win"},
      {"[MonoSingleton] Class {0} is initialized multiple times", "[MonoSingleton] Class 2 is initialized multiple times"},
      {"{1}-{0}", "x-2"},
      {"{} and {}", "2 and x"},
      {"{{literal}}", "{literal}"},
      {"missing {5} stays", "missing {5} stays"},
      {"open { brace", "open { brace"},
  };
  for (const auto& c : cases) EXPECT_EQ(engine::Format(c.pattern, 2, "x"), c.expected) << c.pattern;
  EXPECT_EQ(engine::Format("{} {}", true, 1.5), "true 1.5");
}

TEST(LogCapture, RecordsLevelsAndRestoresTheEarlierSink) {
  engine::LogCapture outer;
  {
    engine::LogCapture inner;
    engine::Log::Warning("Manager {}", "not found");
    engine::Log::Error("Scene {} missing", 3);
    EXPECT_EQ(inner.Count(engine::LogLevel::Warning, "Manager not found"), 1);
    EXPECT_EQ(inner.Count(engine::LogLevel::Error), 1);
    EXPECT_EQ(inner.Count(engine::LogLevel::Info), 0);
  }
  engine::Log::Info("after");
  // The two lines logged inside the block went to `inner` alone, so `outer` holds just this one.
  EXPECT_EQ(outer.Lines().size(), 1u);
  EXPECT_TRUE(outer.Contains("after"));
}

TEST(LogCapture, LinesFromOtherThreadsArriveWhole) {
  engine::LogCapture capture;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // `t` is captured by value because the loop changes it while the threads run.
    threads.emplace_back([t] {
      for (int i = 0; i < 100; ++i) engine::Log::Info("thread {} line {}", t, i);
    });
  }
  // Joining first ensures all 4 * 100 lines are written before they are counted.
  for (auto& th : threads) th.join();
  EXPECT_EQ(capture.Count(engine::LogLevel::Info, "thread"), 400);
}

}  // namespace
