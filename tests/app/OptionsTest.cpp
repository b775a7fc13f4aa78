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
  EXPECT_EQ(r.options.width, 1080);
  EXPECT_EQ(r.options.height, 1920);

  ParseResult traced = ParseOptions({"--headless", "--trace-hash"});
  ASSERT_EQ(traced.error, "");
  EXPECT_TRUE(traced.options.traceHash);
  EXPECT_FALSE(r.options.traceHash);

  ParseResult shot = ParseOptions({"--screenshot", "menu.png", "--at", "1.5", "--size", "540x960"});
  ASSERT_EQ(shot.error, "");
  EXPECT_EQ(shot.options.screenshot, "menu.png");
  EXPECT_DOUBLE_EQ(shot.options.at, 1.5);
  EXPECT_EQ(shot.options.width, 540);
  EXPECT_EQ(shot.options.height, 960);

  ParseResult win = ParseOptions({"--mode", "one-player", "--screenshot", "win.png", "--at-result", "3.5", "--show", "BallPopup"});
  ASSERT_EQ(win.error, "");
  EXPECT_EQ(win.options.atResult, 3.5);
  EXPECT_EQ(win.options.show, "BallPopup");
  EXPECT_EQ(win.options.mode, Settings::GameMode::OnePlayer);
  EXPECT_EQ(win.options.difficulty, Settings::Difficulty::Easy) << "the bot when none is named";

  ParseResult online = ParseOptions({"--services", "http://10.0.0.5:7700"});
  ASSERT_EQ(online.error, "");
  EXPECT_EQ(online.options.services, "http://10.0.0.5:7700");
  EXPECT_EQ(ParseOptions({"--services", "embedded"}).options.services, "embedded");
  EXPECT_FALSE(r.options.services) << "the setting decides when no flag does";
  EXPECT_TRUE(ParseOptions({"--net-panel"}).options.netPanel);
  EXPECT_TRUE(ParseOptions({"--no-ads"}).options.noAds);
  EXPECT_TRUE(ParseOptions({"--dev"}).options.dev);
  EXPECT_FALSE(r.options.noAds) << "ads unless a run turns them off";
  EXPECT_FALSE(r.options.dev);
  EXPECT_FALSE(r.options.netPanel) << "no panel unless asked for";
  ParseResult drawn = ParseOptions({"--renderer", "software"});
  ASSERT_EQ(drawn.error, "");
  EXPECT_EQ(drawn.options.renderer, engine::RendererRequest::Software);
  EXPECT_FALSE(r.options.renderer) << "chosen for the machine when not given";

  ParseResult scripted = ParseOptions({"--headless", "--online", "join-code", "k7p2qx", "--name", "Ann B", "--autoplay",
                                       "--report", "--matches", "2", "--timeout", "90"});
  ASSERT_EQ(scripted.error, "");
  EXPECT_EQ(scripted.options.online, Options::Online::JoinCode);
  EXPECT_EQ(scripted.options.lobbyCode, "K7P2QX") << "codes are upper case";
  EXPECT_EQ(scripted.options.name, "Ann B");
  EXPECT_EQ(scripted.options.matches, 2);
  EXPECT_DOUBLE_EQ(scripted.options.timeout, 90.0);
  EXPECT_DOUBLE_EQ(scripted.options.HeadlessPace(), 1.0) << "online runs keep to the wall by default";
  EXPECT_EQ(ParseOptions({"--headless", "--online", "create"}).options.online, Options::Online::Create);
  EXPECT_EQ(ParseOptions({"--headless", "--online", "quick"}).options.online, Options::Online::Quick);
  EXPECT_DOUBLE_EQ(ParseOptions({"--headless", "--online", "quick", "--pace", "2.5"}).options.HeadlessPace(), 2.5);
  EXPECT_DOUBLE_EQ(ParseOptions({"--headless", "--pace", "0.5"}).options.HeadlessPace(), 0.5);
  EXPECT_DOUBLE_EQ(r.options.HeadlessPace(), 0.0) << "other headless runs stay unpaced";
  EXPECT_DOUBLE_EQ(r.options.timeout, 600.0);

  ParseResult match = ParseOptions({"--mode", "two-player", "--difficulty", "insane"});
  ASSERT_EQ(match.error, "");
  EXPECT_EQ(match.options.mode, Settings::GameMode::TwoPlayer);
  EXPECT_EQ(match.options.difficulty, Settings::Difficulty::Insane);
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
      {{"--screenshot", "a.png", "--at", "soon"}, "--at needs a number of seconds"},
      {{"--screenshot", "a.png", "--at", "-1"}, "--at needs a number of seconds"},
      {{"--at", "2"}, "--at only goes with --screenshot"},
      {{"--size", "1080"}, "--size needs WIDTHxHEIGHT"},
      {{"--size", "10x10"}, "--size needs WIDTHxHEIGHT"},
      {{"--size", "1080x1920x3"}, "--size needs WIDTHxHEIGHT"},
      {{"--screenshot", "a.png", "--at-result", "2"}, "--at-result goes with --screenshot and --mode"},
      {{"--mode", "challenge", "--at-result", "2"}, "--at-result goes with --screenshot and --mode"},
      {{"--mode", "challenge", "--screenshot", "a.png", "--at", "1", "--at-result", "2"}, "do not go together"},
      {{"--show", "../../etc/passwd"}, "--show needs a window's name"},
      {{"--show", "Ball Popup"}, "--show needs a window's name"},
      {{"--mode", "OnePlayer"}, "--mode is one-player, two-player or challenge (got 'OnePlayer')"},
      {{"--difficulty", "expert"}, "--difficulty is easy, medium, hard or insane (got 'expert')"},
      {{"--mode", "one-player", "--trace-hash"}, "--trace-hash only goes with --headless"},
      {{"--services"}, "--services needs a value"},
      {{"--services", "10.0.0.5:7700"}, "--services needs http://host:port, or embedded (got '10.0.0.5:7700')"},
      {{"--services", "http://10.0.0.5"}, "--services needs http://host:port"},
      {{"--services", "http://player:secret@10.0.0.5:7700"}, "--services needs http://host:port"},
      {{"--renderer", "opengl"}, "--renderer is auto, software or accelerated (got 'opengl')"},
      {{"--renderer"}, "--renderer needs a value"},
      {{"--headless", "--renderer", "software"}, "--renderer only goes with a window"},
      {{"--headless", "--online"}, "--online needs a value"},
      {{"--headless", "--online", "host"}, "--online is create, join-code CODE or quick (got 'host')"},
      {{"--headless", "--online", "join-code"}, "--online needs a value"},
      {{"--headless", "--online", "join-code", "K7P2Q"}, "--online join-code needs a lobby code of six"},
      {{"--headless", "--online", "join-code", "K7P2Q!"}, "--online join-code needs a lobby code of six"},
      {{"--online", "create"}, "--online only goes with --headless"},
      {{"--headless", "--online", "create", "--mode", "one-player"}, "--online and --mode do not go together"},
      {{"--headless", "--matches", "2"}, "--matches only goes with --mode or --online"},
      {{"--headless", "--name", "Ann"}, "--name only goes with --online"},
      {{"--headless", "--online", "create", "--name", "   "}, "--name needs a name"},
      {{"--headless", "--online", "create", "--name", ""}, "--name needs a name"},
      {{"--headless", "--timeout", "5"}, "--timeout only goes with --online"},
      {{"--headless", "--online", "create", "--timeout", "0"}, "--timeout needs a number of seconds above 0"},
      {{"--pace", "2"}, "--pace only goes with --headless"},
      {{"--headless", "--pace", "0"}, "--pace needs game seconds per wall second"},
      {{"--headless", "--pace", "fast"}, "--pace needs game seconds per wall second"},
      {{"--headless", "--pace", "1", "--trace-hash"}, "--trace-hash does not go with --pace or --online"},
      {{"--headless", "--online", "quick", "--trace-hash"}, "--trace-hash does not go with --pace or --online"},
      {{"--net-panel", "on"}, "unknown option 'on'"},
  };
  for (const auto& c : cases) {
    ParseResult r = ParseOptions(c.args);
    EXPECT_NE(r.error.find(c.error), std::string::npos) << "got: " << r.error;
  }
}

}  // namespace

TEST(Options, OnlyAHeadlessRunEndsWithItsMatches) {
  struct Case {
    std::vector<std::string> line;
    bool quits;
  };
  for (const Case& c : {Case{{"--headless", "--mode", "one-player"}, true},
                        Case{{"--headless", "--mode", "one-player", "--screenshot", "w.png", "--at-result", "3"}, false},
                        Case{{"--mode", "one-player"}, false},
                        Case{{"--mode", "challenge", "--matches", "3", "--report"}, false}}) {
    ParseResult r = ParseOptions(c.line);
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.options.QuitsAfterMatches(), c.quits) << testing::PrintToString(c.line);
  }
}
