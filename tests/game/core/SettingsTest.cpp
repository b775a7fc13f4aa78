/*
 * Checks the stored game state from both sides: tests write through Settings and read the raw
 * value from IPlayerPrefs, or the other way round, so key names and stored forms are pinned along
 * with the values. The fixture starts a game app and records coin and level events as they are
 * dispatched. Loops over coin cases write the balance and empty the event log before each case, so
 * every count belongs to one operation. The last test does without the fixture and works with
 * files in a scratch folder.
 */
#include <gtest/gtest.h>

#include <limits>
#include <utility>

#include "engine/log/Log.h"
#include "game/core/IPlayerPrefs.h"
#include "game/core/Settings.h"
#include "support/GameTestSupport.h"
#include "support/ScratchFolder.h"

namespace {

// GoogleTest builds a new fixture for each test, so the app and the event log start over. The app
// is declared first because members are built in order and destroyed in reverse: it exists before
// the log and outlives it.
class SettingsTest : public ::testing::Test {
 protected:
  gametest::GameApp g;
  // The log is given these three keys, so a comparison of Keys() says nothing about other events.
  gametest::EventLog events{{EventKey::OnCoinChanged, EventKey::NOT_ENOUGH_COIN, EventKey::LEVEL_CHANGED}};
};

TEST_F(SettingsTest, AFreshInstallReadsTheDefaults) {
  EXPECT_EQ(Settings::Coin(), 0);
  EXPECT_EQ(Settings::CurrentLevel(), 0);
  EXPECT_EQ(Settings::LevelMax(), 0);
  EXPECT_TRUE(Settings::Vibrate());
  // Having no record is an empty optional, which differs from a record whose fields hold their
  // initial values.
  EXPECT_FALSE(Settings::LevelData().has_value());
  EXPECT_EQ(Settings::gameMode, Settings::GameMode::OnePlayer);
  EXPECT_EQ(Settings::difficulty, Settings::Difficulty::Easy);
}

TEST_F(SettingsTest, PurchasesAtTheExactBalanceAndOneShort) {
  struct Case {
    int balance;
    int price;
    bool bought;
    int after;
  };
  // A price equal to the balance is affordable: 50 for 50 leaves 0. With 49 the purchase is
  // refused, the balance stays at 49 and the refusal has its own event.
  for (const Case& c : {Case{50, 50, true, 0}, Case{49, 50, false, 49}, Case{200, 50, true, 150}}) {
    IPlayerPrefs::SetInt("COIN", c.balance);
    events.entries.clear();
    EXPECT_EQ(Settings::SpentCoin(c.price), c.bought) << c.balance;
    EXPECT_EQ(Settings::Coin(), c.after);
    if (c.bought) {
      // Comparing the whole key list also rules out a NOT_ENOUGH_COIN beside the change. The
      // ASSERT stops the test before entries[0] is read from an empty log.
      ASSERT_EQ(events.Keys(), std::vector<EventKey>{EventKey::OnCoinChanged});
      EXPECT_EQ(EventDispatcher::IntOf(events.entries[0].data), c.after);
    } else {
      EXPECT_EQ(events.Keys(), std::vector<EventKey>{EventKey::NOT_ENOUGH_COIN});
    }
  }
}

TEST_F(SettingsTest, CoinChangesAnnounceTheNewBalanceOnce) {
  Settings::AddCoin(3);
  ASSERT_EQ(events.Count(EventKey::OnCoinChanged), 1);
  EXPECT_EQ(EventDispatcher::IntOf(events.entries[0].data), 3);
  Settings::SpendCoin(10);  // unguarded: may go below zero
  // 3 - 10 = -7: SpendCoin does not check the balance, unlike SpentCoin, which returns false and
  // takes nothing when the price is too high.
  EXPECT_EQ(Settings::Coin(), -7);
  EXPECT_EQ(EventDispatcher::IntOf(events.entries.back().data), -7);
}

TEST_F(SettingsTest, BalancesAreHeldAtTheEndsOfWhatTheStoreKeeps) {
  constexpr int32_t kTop = std::numeric_limits<int32_t>::max();
  constexpr int32_t kBottom = std::numeric_limits<int32_t>::min();
  enum class Op { Add, Spend, Spent };
  struct Case {
    int32_t balance;
    Op op;
    int32_t value;
    int32_t after;
  };
  // Sums that would leave the 32-bit range stop at its end, so kTop - 1 plus 3 gives kTop. AddCoin
  // also has a floor at zero: -5 + 3 = -2 becomes 0, and 10 - 20 = -10 becomes 0. SpendCoin has no
  // such floor and stops only at kBottom. A negative price passes the balance check and adds
  // coins, again up to kTop.
  const Case cases[] = {
      {kTop - 1, Op::Add, 3, kTop},          // a win's payout to a rich player
      {kTop, Op::Add, kTop, kTop},
      {-5, Op::Add, 3, 0},                   // a payout never leaves a debt
      {10, Op::Add, -20, 0},
      {kBottom + 1, Op::Spend, 5, kBottom},  // unguarded spending may go negative, not wrap
      {kTop, Op::Spent, -10, kTop},          // a refund through a purchase
      {7, Op::Add, 3, 10},
  };
  for (const Case& c : cases) {
    IPlayerPrefs::SetInt("COIN", c.balance);
    events.entries.clear();
    if (c.op == Op::Add) Settings::AddCoin(c.value);
    if (c.op == Op::Spend) Settings::SpendCoin(c.value);
    if (c.op == Op::Spent) Settings::SpentCoin(c.value);
    EXPECT_EQ(Settings::Coin(), c.after) << c.balance << " with " << c.value;
    // The change is announced even where the balance ends as it began, as in the kTop cases.
    ASSERT_EQ(events.Count(EventKey::OnCoinChanged), 1);
    EXPECT_EQ(EventDispatcher::IntOf(events.entries[0].data), c.after);
  }
}

TEST_F(SettingsTest, TheLevelAfterTheTopRungIsTheTopRung) {
  constexpr int32_t kTop = std::numeric_limits<int32_t>::max();
  // Adding one to kTop would overflow a signed integer, so the last pair expects the level to stay
  // where it is.
  for (auto [level, next] : {std::pair{0, 1}, std::pair{kTop - 1, kTop}, std::pair{kTop, kTop}}) {
    EXPECT_EQ(Settings::LevelAfter(level), next) << level;
  }
}

TEST_F(SettingsTest, TheCurrentLevelRaisesButNeverLowersTheHighest) {
  Settings::SetLevelMax(3);
  Settings::SetCurrentLevel(5);
  // Both setters have run by now, yet there is one event and it carries 5, the current level.
  // Raising the highest level from 3 to 5 adds no event of its own.
  ASSERT_EQ(events.Keys(), std::vector<EventKey>{EventKey::LEVEL_CHANGED});
  EXPECT_EQ(EventDispatcher::IntOf(events.entries[0].data), 5);
  EXPECT_EQ(Settings::LevelMax(), 5);
  Settings::SetCurrentLevel(2);
  EXPECT_EQ(Settings::CurrentLevel(), 2);
  EXPECT_EQ(Settings::LevelMax(), 5);
}

TEST_F(SettingsTest, BooleansAreTrueOnlyForOne) {
  struct Case {
    std::optional<int> stored;
    bool fallback;
    bool reads;
  };
  // Just the stored value 1 reads as true; 2 and -1 read as false even with a fallback of true.
  // The fallback decides only when nothing is stored.
  for (const Case& c : {Case{1, false, true}, Case{0, true, false}, Case{2, true, false}, Case{-1, true, false},
                        Case{std::nullopt, true, true}, Case{std::nullopt, false, false}}) {
    // Without this the two cases with no stored value would read the -1 left by the case before
    // them.
    IPlayerPrefs::DeleteKey("flag");
    if (c.stored) IPlayerPrefs::SetInt("flag", *c.stored);
    EXPECT_EQ(IPlayerPrefs::GetBool("flag", c.fallback), c.reads) << (c.stored ? *c.stored : 99);
  }
  IPlayerPrefs::SetBool("flag", true);
  EXPECT_EQ(IPlayerPrefs::GetInt("flag"), 1);
  Settings::SetVibrate(false);
  // The fallback of 7 tells a stored 0 from a missing key.
  EXPECT_EQ(IPlayerPrefs::GetInt("vibrate", 7), 0);
  EXPECT_FALSE(Settings::Vibrate());
}

TEST_F(SettingsTest, TheLevelRecordKeepsItsFieldsAndTheirOrder) {
  Settings::SetLevelData(LevelData{2, {5, 0, 3}});
  // The exact text is compared, so a changed field name, order or spacing fails here even if the
  // record could still be read back.
  EXPECT_EQ(IPlayerPrefs::GetString("LEVEL_DATA"), R"({"boardIndex":2,"trapsIndex":[5,0,3]})");
  std::optional<LevelData> back = Settings::LevelData();
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->boardIndex, 2);
  EXPECT_EQ(back->trapsIndex, (std::vector<int32_t>{5, 0, 3}));

  // Members may come in any order and may be missing; the rest keeps its initial value.
  IPlayerPrefs::SetString("LEVEL_DATA", R"({"trapsIndex":[1],"boardIndex":4})");
  EXPECT_EQ(Settings::LevelData(), (LevelData{4, {1}}));
  IPlayerPrefs::SetString("LEVEL_DATA", R"({"boardIndex":1})");
  EXPECT_EQ(Settings::LevelData(), (LevelData{1, {}}));
}

TEST_F(SettingsTest, TextThatIsNotTheRecordReadsAsNoneWithAWarningNamingTheKey) {
  // One bad element is enough: the trapsIndex array that starts with a valid 1 is rejected whole
  // because of the "x" after it.
  for (const char* text : {"", "not json", "[1,2]", R"({"boardIndex":"two"})", R"({"trapsIndex":[1,"x"]})"}) {
    engine::LogCapture capture;
    IPlayerPrefs::SetString("LEVEL_DATA", text);
    EXPECT_FALSE(Settings::LevelData().has_value()) << text;
    if (std::string(text).empty()) {
      EXPECT_EQ(capture.Lines().size(), 0u) << "an empty record is simply no record";
    } else {
      EXPECT_GE(capture.Count(engine::LogLevel::Warning, "LEVEL_DATA"), 1) << text;
    }
  }
}

TEST_F(SettingsTest, ARecordNestedTooDeepReadsAsNoneWithAWarningNamingTheKey) {
  // 100000 opening brackets go far past the limit of 64 levels. The deep part is tried alone,
  // under a number field and under the array field, where a valid boardIndex before it does not
  // save the record.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  for (const std::string& text : {deep, R"({"boardIndex":)" + deep + "}", R"({"boardIndex":1,"trapsIndex":)" + deep + "}"}) {
    engine::LogCapture capture;
    IPlayerPrefs::SetString("LEVEL_DATA", text);
    EXPECT_FALSE(Settings::LevelData().has_value());
    EXPECT_EQ(capture.Count(engine::LogLevel::Warning, "store key 'LEVEL_DATA' nests deeper than 64 levels"), 1);
  }
}

// A save written by a later version of the game keeps what this one knows.
TEST_F(SettingsTest, AMemberTheRecordDoesNotKnowIsSkippedAndTheRestKept) {
  engine::LogCapture capture;
  IPlayerPrefs::SetString("LEVEL_DATA", R"({"boardIndex":2,"stars":3,"trapsIndex":[0,3,5]})");
  EXPECT_EQ(Settings::LevelData(), (LevelData{2, {0, 3, 5}}));
  EXPECT_EQ(capture.Count(engine::LogLevel::Warning, "LEVEL_DATA"), 1);
  EXPECT_EQ(capture.Count(engine::LogLevel::Warning, "'stars'"), 1);
  // A member it knows with the wrong type still spoils the record, unknown ones or not.
  IPlayerPrefs::SetString("LEVEL_DATA", R"({"boardIndex":"two","stars":3})");
  EXPECT_FALSE(Settings::LevelData().has_value());
}

struct PlayerInfo {
  std::string name;
  int32_t wins = 0;
  // The field names given here are the ones used in the file. Loading a file that does not exist
  // leaves the initial values, hence wins == 0 for absent.json below.
  void Reflect(engine::Reflector& r) {
    r.Field("name", name);
    r.Field("wins", wins);
  }
};

TEST(FileData, RecordsLiveBesideTheStoreAndNamesCannotLeaveTheirFolder) {
  // Declared before the app so that it is destroyed after it: the folder object outlives the open
  // store.
  enginetest::ScratchFolder profile("airhockey-files");
  gametest::GameApp g;
  ASSERT_TRUE(g.app->OpenPrefs(profile.path()));
  IPlayerPrefs::SetInt("COIN", 12);
  IPlayerPrefs::Save();

  PlayerInfo info{"Ada", 3};
  ASSERT_TRUE(IPlayerPrefs::FileData::SaveFile(info, "player.json"));
  EXPECT_TRUE(IPlayerPrefs::FileData::Exists("player.json"));
  PlayerInfo back = IPlayerPrefs::FileData::LoadFile<PlayerInfo>("player.json");
  EXPECT_EQ(back.name, "Ada");
  EXPECT_EQ(back.wins, 3);
  EXPECT_EQ(IPlayerPrefs::FileData::LoadFile<PlayerInfo>("absent.json").wins, 0);

  engine::LogCapture capture;
  for (const char* bad : {"../prefs.sqlite", "/etc/passwd", "sub/file", "..", ""}) {
    EXPECT_FALSE(IPlayerPrefs::FileData::SaveFile(info, bad)) << bad;
    EXPECT_FALSE(IPlayerPrefs::FileData::DeleteFile(bad)) << bad;
  }
  // Five names, each refused once by SaveFile and once by DeleteFile, make 10 errors. The capture
  // starts after the valid save, so that one is not counted.
  EXPECT_EQ(capture.Count(engine::LogLevel::Error, "not a plain file name"), 10);

  // The list holds the one saved file: prefs.sqlite in the profile folder is not reported, and the
  // refused saves left nothing behind.
  EXPECT_EQ(IPlayerPrefs::FileData::GetNamesFile(), std::vector<std::string>{"player.json"});
  EXPECT_EQ(capture.Count(engine::LogLevel::Info, "File Name: player.json"), 1);
  IPlayerPrefs::FileData::ClearSaveFile();
  EXPECT_EQ(capture.Count(engine::LogLevel::Info, "deleted player.json"), 1);
  EXPECT_FALSE(IPlayerPrefs::FileData::Exists("player.json"));
  // Clearing the files never touches the saved state.
  EXPECT_TRUE(std::filesystem::exists(profile.path() / "prefs.sqlite"));
  EXPECT_EQ(IPlayerPrefs::GetInt("COIN"), 12);
}

}  // namespace
