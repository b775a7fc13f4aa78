#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/assets/SceneLoader.h"
#include "engine/store/PrefsStore.h"
#include "game/ads/Media.h"
#include "game/core/GameManager.h"
#include "game/core/GameResource.h"
#include "game/core/IPlayerPrefs.h"
#include "game/core/LevelData.h"
#include "game/core/Settings.h"
#include "game/frames/StackUI.h"
#include "game/frames/View.h"
#include "game/hud/WinUI.h"
#include "game/match/Game.h"
#include "game/match/SubGame.h"
#include "game/shop/BallItem.h"
#include "game/shop/BallPopup.h"
#include "game/shop/JoystickItem.h"
#include "game/shop/JoystickPopup.h"
#include "support/GameTestSupport.h"
#include "support/ScratchFolder.h"
#include "support/UiTestSupport.h"

// A phone may kill the game at any moment without a word. Each case plays one moment a player
// would hate to lose in a child process, which is killed the instant the moment is over; the
// profile it leaves must already hold the result.
namespace {

namespace fs = std::filesystem;

constexpr int32_t kCoins = 200;
constexpr int32_t kPrice = 75;
constexpr int32_t kVideoBonus = 5;

// The two shops differ only in their records.
struct PuckShop {
  using Popup = BallPopup;
  using Row = BallItem;
  static constexpr const char* kFrame = "BallPopup";
  static std::vector<BallData>& Skins() { return GameResource::Instance()->ballDatas; }
  static const BallData& SkinOf(const Row& row) { return row.ballData; }
};

struct PaddleShop {
  using Popup = JoystickPopup;
  using Row = JoystickItem;
  static constexpr const char* kFrame = "JoystickPopup";
  static std::vector<JoystickData>& Skins() { return GameResource::Instance()->joystickDatas; }
  static const JoystickData& SkinOf(const Row& row) { return row.joystickData; }
};

// Opens the shop over the menu and taps BUY on the row of `id`, priced at kPrice. True when the
// purchase went through in memory.
template <class Shop>
bool Buy(gametest::GameApp& g, const std::string& id) {
  for (auto& skin : Shop::Skins()) {
    if (skin.id == id) skin.cost = kPrice;
  }
  if (StackUI::Instance()->Show<typename Shop::Popup>({}, false, false) == nullptr) return false;
  g.Frames(1);
  engine::GameObject* list = gametest::Find(g, std::string("Canvas/") + Shop::kFrame + "/Panel/List/Content");
  View* view = list != nullptr ? list->GetComponent<View>() : nullptr;
  if (view == nullptr) return false;
  for (const auto& item : view->Items()) {
    auto* row = dynamic_cast<typename Shop::Row*>(item.Get());
    if (row == nullptr || Shop::SkinOf(*row).id != id) continue;
    return gametest::Tap(g, row->buyButton.Get()) && Shop::SkinOf(*row).Unlocked() &&
           Settings::Coin() == kCoins - kPrice;
  }
  return false;
}

// Straight into a match with the menus put away, as the --mode flag does.
SubGame* StartMatch(gametest::GameApp& g, Settings::GameMode mode) {
  StackUI::Instance()->DismissAllFrames();
  Settings::SetGameMode(mode);
  Settings::SetDifficulty(Settings::Difficulty::Easy);
  GameManager::Instance()->StartGame();
  g.Frames(1);
  Game* game = Game::Instance();
  return game != nullptr ? game->SubGame() : nullptr;
}

// The winning goal of a 6 : 0 match.
bool WinSixNil(SubGame& mode) {
  mode.p1Score = 6;
  mode.p2Score = 0;
  mode.AddScoreP1();
  return GameManager::gameState == GameState::None;
}

// An ad that is always ready and that the player sits through as soon as it shows.
class InstantAd : public Ads {
 public:
  explicit InstantAd(Ads::Type type) : Ads("test-ad", type) {}
  void Initialize() override {}
  void Show(std::function<void()> complete, std::function<void()> /*fail*/) override {
    if (complete) complete();
  }
  void Destroy() override {}
  void Hide() override {}
  void Request() override {}
  bool IsLoaded() override { return true; }
};

// The win screen of a 6 : 0 match (three stars paid), open on top.
WinUI* WinOneMatch(gametest::GameApp& g) {
  SubGame* mode = StartMatch(g, Settings::GameMode::OnePlayer);
  if (mode == nullptr || !WinSixNil(*mode)) return nullptr;
  g.Frames(2);
  return dynamic_cast<WinUI*>(StackUI::Instance()->Current());
}

struct Moment {
  std::string name;
  // Runs in the child on a started game whose saved balance is kCoins; true when the moment
  // happened (in memory).
  std::function<bool(gametest::GameApp&)> play;
  // Reads the profile the killed child left.
  std::function<void(engine::PrefsStore&)> check;
};

void PrintTo(const Moment& moment, std::ostream* out) { *out << moment.name; }

const std::vector<Moment>& Moments() {
  static const std::vector<Moment> moments = {
      {"PuckBought",
       [](gametest::GameApp& g) { return Buy<PuckShop>(g, "puck_ice"); },
       [](engine::PrefsStore& saved) {
         EXPECT_EQ(saved.GetInt(Settings::COIN, -1), kCoins - kPrice);
         EXPECT_EQ(saved.GetInt("UNLOCKED_BALLpuck_ice", 0), 1);
         EXPECT_EQ(saved.GetString("USED_BALL"), "puck_ice");
       }},
      {"PaddleBought",
       [](gametest::GameApp& g) { return Buy<PaddleShop>(g, "paddle_crimson"); },
       [](engine::PrefsStore& saved) {
         EXPECT_EQ(saved.GetInt(Settings::COIN, -1), kCoins - kPrice);
         EXPECT_EQ(saved.GetInt("UNLOCKED_JOYSTICKpaddle_crimson", 0), 1);
         EXPECT_EQ(saved.GetString("USED_JOYSTICK"), "paddle_crimson");
       }},
      {"WinScreenPaid",
       [](gametest::GameApp& g) { return WinOneMatch(g) != nullptr && Settings::Coin() == kCoins + 3; },
       [](engine::PrefsStore& saved) { EXPECT_EQ(saved.GetInt(Settings::COIN, -1), kCoins + 3) << "three stars"; }},
      {"VideoBonusPaid",
       [](gametest::GameApp& g) {
         GameResource::Instance()->videoBonus = kVideoBonus;
         WinUI* win = WinOneMatch(g);
         if (win == nullptr) return false;
         Media::adss().push_back(std::make_shared<InstantAd>(Ads::Type::Rewarded));
         engine::Transform* bonus = win->transform().Find("Panel/Bonus");
         return bonus != nullptr && gametest::Tap(g, &bonus->gameObject()) &&
                Settings::Coin() == kCoins + 3 + kVideoBonus;
       },
       [](engine::PrefsStore& saved) { EXPECT_EQ(saved.GetInt(Settings::COIN, -1), kCoins + 3 + kVideoBonus); }},
      {"ChallengeLevelWon",
       [](gametest::GameApp& g) {
         Settings::SetCurrentLevel(2);
         IPlayerPrefs::Save();
         // With an interstitial between the goal and the win screen, the screen (and its
         // payout) is still to come when the game is killed.
         Media::adss().push_back(std::make_shared<InstantAd>(Ads::Type::Interstitial));
         SubGame* mode = StartMatch(g, Settings::GameMode::Challenge);
         return mode != nullptr && WinSixNil(*mode) && Settings::CurrentLevel() == 3 &&
                dynamic_cast<WinUI*>(StackUI::Instance()->Current()) == nullptr;
       },
       [](engine::PrefsStore& saved) {
         EXPECT_EQ(saved.GetInt(Settings::COIN, -1), kCoins) << "killed before the win screen paid";
         EXPECT_EQ(saved.GetInt(Settings::CURRENT_LEVEL, -1), 3);
         EXPECT_EQ(saved.GetInt(Settings::LEVEL_MAX, -1), 3);
         // The next level's board and traps go with it: level 3 is the first with a middle trap alone.
         std::optional<LevelData> next =
             IPlayerPrefs::FromJson<LevelData>(saved.GetString(Settings::LEVEL_DATA), "the saved level");
         ASSERT_TRUE(next.has_value());
         EXPECT_EQ(next->trapsIndex, (std::vector<int32_t>{-1, -1, 3}));
       }},
      {"MusicSwitchedOff",
       [](gametest::GameApp& g) {
         return gametest::Tap(g, gametest::Find(g, "Canvas/MenuPopup/OpenSetting")) &&
                gametest::Tap(g, gametest::Find(g, "Canvas/SettingPopup/Panel/Music/Switch")) &&
                IPlayerPrefs::GetInt("soundmode", -1) == 0;
       },
       [](engine::PrefsStore& saved) { EXPECT_EQ(saved.GetInt("soundmode", -1), 0); }},
  };
  return moments;
}

// Exit codes of a child that never reached the moment.
enum ChildFailure { kNoProfile = 10, kNoScene, kMomentFailed, kNoSignal, kThrew };

const char* Describe(int code) {
  switch (code) {
    case kNoProfile: return "the profile could not be opened";
    case kNoScene: return "the game scene did not load";
    case kMomentFailed: return "the moment did not happen in the game";
    case kNoSignal: return "the pipe could not be written";
    case kThrew: return "an exception escaped";
    default: return "unexpected exit";
  }
}

// Never returns into the test framework: it ends by _exit or by the parent's SIGKILL, so no
// destructor (and no save on quit) runs.
[[noreturn]] void PlayAndHang(const Moment& moment, const fs::path& profile, int signalFd) {
  try {
    gametest::GameApp g;
    if (!gametest::OpenProfile(*g.app, profile)) _exit(kNoProfile);
    if (!engine::LoadBuildList(engine::SceneManager::Of(*g.app), engine::Resources::Of(*g.app), engine::ComponentRegistry::Of(*g.app)) ||
        !engine::SceneManager::Of(*g.app).LoadSceneNow(0)) {
      _exit(kNoScene);
    }
    g.Frames(2);
    Settings::SetCoin(kCoins);
    IPlayerPrefs::Save();
    if (!moment.play(g)) _exit(kMomentFailed);
    const char done = 1;
    if (write(signalFd, &done, 1) != 1) _exit(kNoSignal);
    for (;;) pause();
  } catch (...) {
    _exit(kThrew);
  }
}

class KilledGame : public ::testing::TestWithParam<Moment> {};

TEST_P(KilledGame, FindsTheMomentSavedInItsProfile) {
  enginetest::ScratchFolder profile("airhockey-killed");
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    PlayAndHang(GetParam(), profile.path(), fds[1]);
  }
  close(fds[1]);
  char byte = 0;
  ssize_t got = 0;
  do {
    got = read(fds[0], &byte, 1);
  } while (got < 0 && errno == EINTR);
  close(fds[0]);
  kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_EQ(got, 1) << "the child ended before the moment: "
                    << (WIFEXITED(status) ? Describe(WEXITSTATUS(status)) : "killed by a signal");
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the game must not have quit on its own";

  engine::PrefsStore saved;
  ASSERT_TRUE(saved.Open(profile.path()));
  GetParam().check(saved);
}

INSTANTIATE_TEST_SUITE_P(CrashSafeSave, KilledGame, ::testing::ValuesIn(Moments()),
                         [](const ::testing::TestParamInfo<Moment>& info) { return info.param.name; });

}  // namespace
