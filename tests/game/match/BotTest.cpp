/*
 * Tests which paddle a match picks, where the bots aim and how they move. The choice tests work
 * through Settings, which is shared static state, so each case sets the mode and difficulty it
 * depends on. The aiming tests call Target and CanMove directly on bots with hand-set bounds,
 * while the motion tests run frames and look at where things end up. Bots defend the top, so a
 * larger y than the bot's own means behind it.
 */
#include <gtest/gtest.h>

#include "game/match/BotMove.h"
#include "game/match/EasyBotMove.h"
#include "game/match/GameLoader.h"
#include "game/match/InsaneBotMove.h"
#include "game/match/Player2Move.h"
#include "MatchTestSupport.h"

namespace {

using GM = Settings::GameMode;
using D = Settings::Difficulty;

// GameLoader::BotIndex takes the number of templates and reads the rest from Settings, so no match
// has to be started here.
TEST(BotChoice, TemplateIndexByModeDifficultyAndLevel) {
  gametest::GameApp g;
  struct Case {
    GM mode;
    D difficulty;
    int level;
    int templates;
    int index;
  };
  // Two-player mode takes the last template: index 4 of 5, or 1 of 2. One-player mode follows the
  // difficulty, held to the last index, so Insane with 3 templates gives 2. Challenge moves up one
  // bot each 15 levels and stops one short of the last template: level 44 gives 2, level 45 gives
  // 3 of 5, but with 4 templates 45 / 15 = 3 is held to 2.
  const Case cases[] = {
      {GM::OnePlayer, D::Easy, 0, 5, 0},     {GM::OnePlayer, D::Medium, 0, 5, 1},
      {GM::OnePlayer, D::Hard, 0, 5, 2},     {GM::OnePlayer, D::Insane, 0, 5, 3},
      {GM::OnePlayer, D::Insane, 0, 3, 2},   {GM::TwoPlayer, D::Easy, 0, 5, 4},
      {GM::TwoPlayer, D::Hard, 0, 2, 1},     {GM::Challenge, D::Easy, 0, 5, 0},
      {GM::Challenge, D::Easy, 14, 5, 0},    {GM::Challenge, D::Easy, 15, 5, 1},
      {GM::Challenge, D::Easy, 44, 5, 2},    {GM::Challenge, D::Insane, 45, 5, 3},
      {GM::Challenge, D::Easy, 450, 5, 3},   {GM::Challenge, D::Easy, 45, 4, 2},
  };
  for (const Case& c : cases) {
    Settings::SetGameMode(c.mode);
    Settings::SetDifficulty(c.difficulty);
    Settings::SetCurrentLevel(c.level);
    EXPECT_EQ(GameLoader::BotIndex(c.templates), c.index)
        << static_cast<int>(c.mode) << "/" << static_cast<int>(c.difficulty) << " level " << c.level;
  }
}

TEST(BotChoice, EachModeGetsItsPaddleFromTheCatalogue) {
  struct Case {
    GM mode;
    D difficulty;
    std::string name;
  };
  for (const Case& c : {Case{GM::OnePlayer, D::Easy, "EasyBot"}, Case{GM::OnePlayer, D::Insane, "InsaneBot"},
                        Case{GM::TwoPlayer, D::Easy, "Player2"}, Case{GM::Challenge, D::Easy, "EasyBot"}}) {
    // A fresh app for each case, so the paddle found is the one this start made and not one left
    // from the case before.
    gametest::MatchApp m;
    m.Start(c.mode, c.difficulty);
    ASSERT_TRUE(m.game().p2) << c.name;
    EXPECT_EQ(m.game().p2->gameObject().Name(), c.name);
    EXPECT_EQ(m.game().p2->gameObject().ParentObject(), nullptr) << "a top-level object";
  }
}

class BotTargetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    puck = &m.scene().CreateObject("probe puck").transform();
    // The pointer argument is null and serves just to carry the bot type into the lambda; it is
    // never dereferenced.
    auto make = [&](auto* type, const char* name) {
      using T = std::remove_pointer_t<decltype(type)>;
      auto& o = m.scene().CreateObject(name);
      o.transform().SetPosition({0, 5, 0});
      auto& bot = o.AddComponent<T>();
      bot.ball = puck;
      // These two corners are the reaction box that CanMove tests: x from -5 to 5, y from 0 to 8.
      bot.min = {-5, 0};
      bot.max = {5, 8};
      return &bot;
    };
    bot = make(static_cast<BotMove*>(nullptr), "bot");
    insane = make(static_cast<InsaneBotMove*>(nullptr), "insane");
  }
  gametest::MatchApp m;
  engine::Transform* puck = nullptr;
  BotMove* bot = nullptr;
  InsaneBotMove* insane = nullptr;
};

TEST_F(BotTargetTest, DrivesAtAPuckInFrontAndGoesRoundOneBehind) {
  struct Case {
    engine::Vector3 puck;
    engine::Vector3 bot;
    engine::Vector3 insane;
  };
  // Both bots stand at (0, 5). For a puck behind and to one side, the aim is 2 units across from
  // the puck, towards the bot's side: -1 + 2 = 1 and 2 - 2 = 0. The insane bot also aims one unit
  // further back, 6 + 1 = 7 and 7 + 1 = 8. With the puck straight behind there is no side to
  // choose, and both aim at the puck itself.
  const Case cases[] = {
      {{1, 2, 0}, {1, 2, 0}, {1, 2, 0}},     // in front: straight at it
      {{1, 5, 0}, {1, 5, 0}, {1, 5, 0}},     // level with the bot counts as in front
      {{-1, 6, 0}, {1, 6, 0}, {1, 7, 0}},    // behind, on the bot's left: round its right side
      {{2, 7, 0}, {0, 7, 0}, {0, 8, 0}},     // behind, on the right
      {{0, 7, 0}, {0, 7, 0}, {0, 7, 0}},     // straight behind
  };
  for (const Case& c : cases) {
    puck->SetPosition(c.puck);
    EXPECT_EQ(bot->Target(), c.bot) << c.puck.x << "," << c.puck.y;
    EXPECT_EQ(insane->Target(), c.insane) << c.puck.x << "," << c.puck.y;
  }
}

TEST_F(BotTargetTest, TheReactionBoxIncludesItsEdges) {
  // The first two points are opposite corners of the box, so they cover all four limits; the other
  // two miss one limit by 0.01.
  for (auto [p, inside] : std::vector<std::pair<engine::Vector3, bool>>{
           {{5, 8, 0}, true}, {{-5, 0, 0}, true}, {{0, -0.01f, 0}, false}, {{5.01f, 4, 0}, false}}) {
    puck->SetPosition(p);
    EXPECT_EQ(bot->CanMove(), inside) << p.x << "," << p.y;
  }
}

TEST(BotMotion, WithThePuckOutOfReachEachBotWaitsInItsOwnWay) {
  gametest::MatchApp m;
  auto& puck = m.scene().CreateObject("far puck").transform();
  // y = -6 lies below the bounds' lower edge of 0, so the puck is outside the reaction box of all
  // three bots.
  puck.SetPosition({0, -6, 0});
  auto make = [&](auto* type, float x) {
    using T = std::remove_pointer_t<decltype(type)>;
    std::string name = std::string("bot") + std::to_string(static_cast<int>(x));
    auto& o = m.scene().CreateObject(name);
    o.transform().SetPosition({x, 6, 0});
    o.AddComponent<engine::Rigidbody2D>().SetBodyType(engine::RigidbodyType2D::Kinematic);
    auto& bot = o.AddComponent<T>();
    bot.ball = &puck;
    bot.moveSpeed = 10;
    bot.min = {-5, 0};
    bot.max = {5, 8};
    return &bot;
  };
  auto* easy = make(static_cast<EasyBotMove*>(nullptr), -3);
  auto* normal = make(static_cast<BotMove*>(nullptr), 0);
  auto* insane = make(static_cast<InsaneBotMove*>(nullptr), 3);
  m.Frames(1);  // homes recorded at their start
  GameManager::gameState = GameState::Playing;
  // The bots are moved after their homes are recorded; otherwise staying put and returning home
  // would look the same.
  easy->transform().SetPosition({-3, 4, 0});
  normal->transform().SetPosition({0.5f, 4, 0});
  m.Frames(240);
  EXPECT_NEAR(easy->transform().Position().x, -3, 1e-4);
  EXPECT_NEAR(easy->transform().Position().y, 4, 1e-4) << "the easy bot stays put";
  EXPECT_NEAR(normal->transform().Position().x, 0.5f, 1e-4) << "back to its row, not its column";
  EXPECT_NEAR(normal->transform().Position().y, 6, 1e-3);
  EXPECT_NEAR(insane->transform().Position().y, 6, 1e-3);
  // The wandering offset may reach 2 units either side of the home column at x = 3, so anything
  // from 1 to 5 passes.
  EXPECT_LE(std::abs(insane->transform().Position().x - 3), 2.0f + 1e-3);
  EXPECT_NE(insane->offset, 0.0f) << "it has drawn a wandering offset";
}

// A puck that slipped behind a bot, in front of the bot's own goal: every bot waits beside it
// at the back of its bounds rather than drive it into its own goal.
TEST(BotMotion, NoBotPushesAPuckBehindItIntoItsOwnGoal) {
  for (auto difficulty : {Settings::Difficulty::Easy, Settings::Difficulty::Medium, Settings::Difficulty::Hard,
                          Settings::Difficulty::Insane}) {
    SCOPED_TRACE(static_cast<int>(difficulty));
    gametest::MatchApp m;
    m.Start(Settings::GameMode::OnePlayer, difficulty);
    BaseMove& bot = *m.game().p2;
    // The transform and the body are set together so that they agree on the position before
    // physics runs.
    bot.transform().SetPosition({0.4f, 4.5f, 0});
    bot.rigidbody->SetPosition({0.4f, 4.5f});
    // The puck is 2.6 units behind the bot and just 0.2 to the side, so a bot heading straight for
    // it would push it towards its own goal.
    m.PlacePuck({0.6f, 7.1f});
    m.Frames(90);
    // A puck in the top goal counts for player 1, so an own goal by the bot would show up in this
    // score.
    EXPECT_EQ(m.mode().P1Score(), 0) << "no own goal";
  }
}

}  // namespace

