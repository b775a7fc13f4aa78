/*
 * Tests goals from the puck crossing the line to the score, the event and the end of play. Score
 * shoots the puck with real physics, so the path through the goal is covered and not just the
 * counting. Tests that need a finished match set a score to 6 first, so that one more goal reaches
 * the winning 7.
 */
#include <gtest/gtest.h>

#include "engine/log/Log.h"
#include "game/core/GameResource.h"
#include "game/match/BaseMove.h"
#include "MatchTestSupport.h"

namespace {

class GoalTest : public ::testing::Test {
 protected:
  void SetUp() override { m.Start(Settings::GameMode::OnePlayer); }
  // Sends the puck into a goal: top = player 2's goal (a point for player 1).
  void Score(bool top) {
    // The puck starts near the goal and heads outward at speed 20, so it is in well before the 20
    // frames are over.
    m.PlacePuck({0, top ? 7.6f : -7.6f}, {0, top ? 20.0f : -20.0f});
    m.Frames(20);
  }
  gametest::MatchApp m;
  gametest::EventLog events{{EventKey::GOAL}};
};

TEST_F(GoalTest, AGoalCreditsTheOtherPlayerAndRestartsThePuckOnTheConcedingSide) {
  Score(false);
  EXPECT_EQ(m.mode().P2Score(), 1);
  ASSERT_EQ(events.Count(EventKey::GOAL), 1);
  // The event's data is the number of the player who scored, not of the one who conceded.
  EXPECT_EQ(EventDispatcher::IntOf(events.entries[0].data), 2);
  m.Frames(30);
  EXPECT_NEAR(m.ball().transform().Position().y, m.ball().p1Position.y, 0.3) << "back on player 1's side";

  Score(true);
  EXPECT_EQ(m.mode().P1Score(), 1);
  EXPECT_EQ(EventDispatcher::IntOf(events.entries.back().data), 1);
}

TEST_F(GoalTest, TheWinningGoalEndsPlayAndLaterGoalsDoNotCount) {
  m.mode().p1Score = 6;
  m.mode().p2Score = 3;
  engine::LogCapture capture;
  Score(true);
  EXPECT_EQ(m.mode().P1Score(), 7);
  EXPECT_EQ(capture.Count(engine::LogLevel::Info, "p1 win"), 1);
  EXPECT_EQ(GameManager::gameState, GameState::None);
  // Forgets the winning goal, so the count below covers just the shot made after play ended.
  events.entries.clear();
  // Gives the puck time to come back from the first goal before it is shot again.
  m.Frames(40);
  Score(false);
  EXPECT_EQ(m.mode().P2Score(), 3) << "no score while the game is not being played";
  EXPECT_EQ(events.Count(EventKey::GOAL), 0);
  m.Frames(40);
  EXPECT_GT(m.ball().transform().Position().y, -7.0f) << "but the puck still comes back";
}

TEST_F(GoalTest, ReviveClearsOnlyTheOpponentsScore) {
  m.mode().p1Score = 2;
  m.mode().p2Score = 6;
  Score(false);
  EXPECT_EQ(GameManager::gameState, GameState::None);
  gametest::EventLog resets({EventKey::RESET});
  // Revive puts the game back into play with player 1's 2 points kept, whereas OnReset further
  // down clears those too.
  m.game().OnRevive();
  EXPECT_EQ(m.mode().P1Score(), 2);
  EXPECT_EQ(m.mode().P2Score(), 0);
  EXPECT_EQ(GameManager::gameState, GameState::Playing);
  m.game().OnReset();
  EXPECT_EQ(m.mode().P1Score(), 0);
}

TEST_F(GoalTest, ASecondStartLeavesExactlyOneModeAndOneSecondPaddle) {
  // SetUp has already started a match, so this is the second start, and the mode and bot of the
  // first must be gone.
  m.Start(Settings::GameMode::OnePlayer, Settings::Difficulty::Hard);
  m.Frames(1);
  EXPECT_EQ(m.scene().FindObjectsOfType<SubGame>().size(), 1u);
  EXPECT_EQ(m.scene().FindObjectsOfType<BaseMove>().size(), 2u) << "player 1 and one bot";
  EXPECT_EQ(m.game().p2->gameObject().Name(), "HardBot");
}

}  // namespace
