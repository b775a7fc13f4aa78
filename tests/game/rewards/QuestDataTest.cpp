/*
 * Tests a quest that has levels, progress and rewards. AddProgress moves the progress, CanClaim
 * tells whether the present level's need is met, GetReward pays that level and UpLevel goes on to
 * the next. Paying does not raise the level, so a claim takes both calls in that order. Progress
 * and level are stored together in the player prefs under the quest's name, where another
 * QuestData of the same name finds them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/core/IPlayerPrefs.h"
#include "game/core/Settings.h"
#include "game/rewards/CoinRewardInfo.h"
#include "game/rewards/QuestData.h"
#include "support/GameTestSupport.h"

namespace {

// A reward that writes down each payout, so order and multiplier show.
class NotedReward : public RewardInfo {
 public:
  NotedReward(std::vector<std::string>* notes, std::string name) : notes_(notes), name_(std::move(name)) {}
  void GetReward(int32_t multi) override { notes_->push_back(name_ + "x" + std::to_string(multi)); }

 private:
  std::vector<std::string>* notes_;
  std::string name_;
};

class Quest : public ::testing::Test {
 protected:
  Quest() {
    quest.Name = QuestName::Greed_Is_Good;
    quest.OnProgressChanged = [this] { ++changes; };
  }
  // Levels needing 5, 10 and 20, paying 10, 20 and 50 coins.
  void ThreeLevels() {
    for (auto [needed, coins] : {std::pair{5, 10}, std::pair{10, 20}, std::pair{20, 50}}) {
      QuestInfo level;
      level.Needed = needed;
      level.RewardInfo.push_back(std::make_shared<CoinRewardInfo>(coins));
      quest.Info.push_back(level);
    }
  }

  gametest::GameApp g;
  QuestData quest;
  int changes = 0;
};

TEST_F(Quest, ProgressCountsOrKeepsTheBest) {
  struct Case {
    const char* name;
    bool isAdd;
    std::vector<int32_t> adds;
    int32_t progress;
  };
  const Case cases[] = {
      {"best of, lower", false, {3}, 5},
      {"best of, lower then higher", false, {3, 8}, 8},
      {"counting", true, {3, 8}, 16},
  };
  ThreeLevels();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    quest.IsAdd = c.isAdd;
    // Each case starts from 5: the best of 5, 3 and 8 is 8, while counting gives 5 + 3 + 8 = 16.
    // changes is cleared afterwards, so a notice from SetProgress itself is not counted.
    quest.SetProgress(5);
    changes = 0;
    for (int32_t n : c.adds) quest.AddProgress(n);
    EXPECT_EQ(quest.Progress(), c.progress);
    EXPECT_EQ(changes, static_cast<int>(c.adds.size())) << "told of every report, changed or not";
  }
}

TEST_F(Quest, EachLevelIsClaimedInTurnUntilTheQuestIsDone) {
  ThreeLevels();
  quest.IsAdd = true;
  int32_t coins = Settings::Coin();
  EXPECT_EQ(quest.Level(), 1);
  EXPECT_FALSE(quest.CanClaim());

  quest.AddProgress(5);
  ASSERT_TRUE(quest.CanClaim());
  // The argument multiplies the payout: 10 coins x 2 = 20.
  quest.GetReward(2);
  EXPECT_EQ(Settings::Coin(), coins + 20);
  quest.UpLevel();
  EXPECT_EQ(quest.Level(), 2);
  EXPECT_EQ(quest.Progress(), 5) << "a new level keeps the progress made";
  EXPECT_FALSE(quest.CanClaim());

  // Needs are totals and not amounts per level: 5 + 5 reaches the 10 of level 2, and 10 more
  // reaches the 20 of level 3.
  quest.AddProgress(5);
  ASSERT_TRUE(quest.CanClaim());
  quest.GetReward(1);
  quest.UpLevel();
  quest.AddProgress(10);
  ASSERT_TRUE(quest.CanClaim());
  quest.GetReward(1);
  EXPECT_EQ(Settings::Coin(), coins + 20 + 20 + 50);
  quest.UpLevel();

  // Levels count from 1, so level 4 is one past the last of three and means done. From here on
  // progress is ignored and GetReward pays nothing.
  EXPECT_EQ(quest.Level(), 4);
  EXPECT_TRUE(quest.Done());
  EXPECT_FALSE(quest.CanClaim());
  changes = 0;
  quest.AddProgress(3);
  EXPECT_EQ(quest.Progress(), 20);
  EXPECT_EQ(changes, 0);
  quest.GetReward(1);
  EXPECT_EQ(Settings::Coin(), coins + 90);

  quest.ResetProgress();
  EXPECT_EQ(quest.Level(), 1);
  EXPECT_EQ(quest.Progress(), 0);
  EXPECT_FALSE(quest.Done());
}

TEST_F(Quest, ALevelPaysEachOfItsRewardsInOrder) {
  // Declared before the rewards, which keep a bare pointer to it.
  std::vector<std::string> notes;
  QuestInfo level;
  level.RewardInfo = {std::make_shared<NotedReward>(&notes, "coins"), std::make_shared<NotedReward>(&notes, "card")};
  quest.Info = {level};
  quest.GetReward(3);
  EXPECT_EQ(notes, (std::vector<std::string>{"coinsx3", "cardx3"}));
}

TEST_F(Quest, ItsStateLivesUnderTheQuestsName) {
  EXPECT_EQ(quest.Key(), "Achievement_Greed_Is_Good");
  EXPECT_FALSE(IPlayerPrefs::HasKey("Achievement_Greed_Is_Good"));
  EXPECT_EQ(quest.Progress(), 0);
  EXPECT_EQ(IPlayerPrefs::GetString("Achievement_Greed_Is_Good"), R"({"Progress":0,"Level":1})") << "stored at first read";
  quest.SetProgress(7);
  quest.SetLevel(2);
  EXPECT_EQ(IPlayerPrefs::GetString("Achievement_Greed_Is_Good"), R"({"Progress":7,"Level":2})");

  // A separate object, so the values can only come from the store.
  QuestData sameQuest;
  sameQuest.Name = QuestName::Greed_Is_Good;
  EXPECT_EQ(sameQuest.Progress(), 7);
  EXPECT_EQ(sameQuest.Level(), 2);
  QuestData other;
  other.Name = QuestName::COMBAT_TEMP;
  EXPECT_EQ(other.Key(), "Achievement_COMBAT_TEMP");
  EXPECT_EQ(other.Progress(), 0);
}

}  // namespace
