/*
 * Checks the static Analytics calls by reading back what reaches a replaceable backend. The
 * fixture installs a recorder before each test and takes it out again afterwards, so a test calls
 * Analytics first and then inspects the recorded events in call order. The typed calls are
 * compared by name and parameters; the plain calls are tried with a recorder, with a backend that
 * throws and with no backend.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "game/ads/Analytics.h"

namespace {

class AnalyticsTest : public ::testing::Test {
 protected:
  // Member initialisers run before SetUp, so recorder already exists when it is handed over.
  void SetUp() override { Analytics::SetBackend(recorder); }
  void TearDown() override { Analytics::SetBackend(nullptr); }
  std::shared_ptr<RecordingAnalytics> recorder = std::make_shared<RecordingAnalytics>();
};

TEST_F(AnalyticsTest, TypedEventsCarryTheirParametersInOrder) {
  using GM = Settings::GameMode;
  using D = Settings::Difficulty;
  Analytics::StartLevel(8, GM::Challenge);
  Analytics::LevelFinsh("win", 7, GM::Challenge);
  Analytics::StartLevel(GM::OnePlayer, D::Hard);
  Analytics::LevelFinsh("lose", GM::OnePlayer, D::Insane);
  Analytics::StartLevel(GM::TwoPlayer);
  Analytics::LevelFinsh(GM::TwoPlayer);
  Analytics::Revive(GM::Challenge);
  Analytics::Bonus(GM::OnePlayer);
  Analytics::BuyBall("puck_gold");
  Analytics::BuyJoystick("paddle_lime");

  struct Expected {
    std::string name;
    AnalyticsParams params;
  };
  // One row for each call above, in the same order. The level goes out as "level_number" on a
  // start but as "level" on a finish, and the result closes its row although it is the first
  // argument.
  const std::vector<Expected> expected = {
      {"level_start", {{"level_number", 8}, {"game_mode", std::string("Challenge")}}},
      {"level_finish", {{"level", 7}, {"game_mode", std::string("Challenge")}, {"result", std::string("win")}}},
      {"level_start", {{"difficulty", std::string("Hard")}, {"game_mode", std::string("OnePlayer")}}},
      {"level_finish",
       {{"difficulty", std::string("Insane")}, {"game_mode", std::string("OnePlayer")}, {"result", std::string("lose")}}},
      {"level_start", {{"game_mode", std::string("TwoPlayer")}}},
      {"level_finish", {{"game_mode", std::string("TwoPlayer")}}},
      {"revive", {{"game_mode", std::string("Challenge")}}},
      {"support", {{"game_mode", std::string("OnePlayer")}}},
      {"buy_ball", {{"id", std::string("puck_gold")}}},
      {"buy_joystick", {{"id", std::string("paddle_lime")}}},
  };
  // The loop below indexes the recorded events by the expected count, so a short recording has to
  // stop the test here.
  ASSERT_EQ(recorder->events.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(recorder->events[i].name, expected[i].name) << i;
    EXPECT_EQ(recorder->events[i].params, expected[i].params) << i;
    EXPECT_FALSE(recorder->events[i].custom);
  }
}

TEST_F(AnalyticsTest, PlainEventsReachBothServicesAndErrorsAreSwallowed) {
  Analytics::LogEvent("menu_open");
  ASSERT_EQ(recorder->events.size(), 2u);
  // One plain call leaves two records, the custom one first.
  EXPECT_TRUE(recorder->events[0].custom);
  EXPECT_FALSE(recorder->events[1].custom);

  // Both report methods throw, so whichever one a call goes through, the exception would surface
  // unless Analytics catches it.
  struct Broken : IAnalyticsBackend {
    void ReportEvent(const std::string&, const AnalyticsParams&) override { throw std::runtime_error("offline"); }
    void ReportCustomEvent(const std::string&, const AnalyticsParams&) override { throw std::runtime_error("offline"); }
  };
  Analytics::SetBackend(std::make_shared<Broken>());
  EXPECT_NO_THROW(Analytics::BuyBall("x"));
  EXPECT_NO_THROW(Analytics::LogEventString("a", "b", "c"));
  Analytics::SetBackend(nullptr);
  EXPECT_NO_THROW(Analytics::Revive(Settings::GameMode::OnePlayer));
}

}  // namespace
