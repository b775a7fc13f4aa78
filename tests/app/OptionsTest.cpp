#include <gtest/gtest.h>

#include "app/airhockey/Options.h"

namespace {

TEST(Options, ReadsEveryFlag) {
  ParseResult r = ParseOptions({"--headless", "--frames", "600", "--seed", "7", "--profile", "p"});
  ASSERT_EQ(r.error, "");
  EXPECT_TRUE(r.options.headless);
  EXPECT_EQ(r.options.frames, 600);
  EXPECT_EQ(r.options.seed, 7u);
  EXPECT_EQ(r.options.profile, "p");
  EXPECT_FALSE(r.options.help);
}

TEST(Options, BadLinesSayWhatIsWrong) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {{"--frames"}, "--frames needs a value"},
      {{"--frames", "ten"}, "--frames needs a whole number"},
      {{"--frames", "-5"}, "--frames needs a whole number"},
      {{"--frames", "12x"}, "--frames needs a whole number"},
      {{"--seed", "-1"}, "--seed needs a non-negative whole number"},
      {{"--profile", ""}, "--profile needs a folder"},
      {{"--fullscreen"}, "unknown option '--fullscreen'"},
  };
  for (const auto& c : cases) {
    ParseResult r = ParseOptions(c.args);
    EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
  }
}

}  // namespace
