/*
 * Ends matches with a real last goal and checks the win and lose screens that open: coins, stars,
 * sounds, buttons, video rewards and the next level. It also covers the short notice and the
 * yes/no question that can appear over them. The fixture sets a score one goal short of the end,
 * shoots the puck, then takes the top frame from StackUI and taps its buttons by path. Sounds and
 * coins add up over a match, so tests read them before an action and compare afterwards.
 * FakeRewarded holds a video's callbacks until the test releases them, and ResetCounter listens on
 * the event bus.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../match/MatchTestSupport.h"
#include "engine/audio/AudioSystem.h"
#include "engine/log/Log.h"
#include "engine/object/SceneManager.h"
#include "engine/ui/RectTransform.h"
#include "game/ads/Media.h"
#include "game/core/GameResource.h"
#include "game/core/LevelData.h"
#include "game/feedback/SoundManager.h"
#include "game/frames/NotificationPopup.h"
#include "game/frames/StackUI.h"
#include "game/frames/YesNoPopup.h"
#include "game/hud/LoseUI.h"
#include "game/hud/RewardButton.h"
#include "game/hud/WinUI.h"
#include "game/match/GameLoader.h"
#include "game/match/TrapPoint.h"
#include "support/UiTestSupport.h"

namespace {

// A rewarded video that is always ready; the test decides when the player has watched it.
class FakeRewarded : public Ads {
 public:
  FakeRewarded() : Ads("test-rewarded", Ads::Type::Rewarded) {}
  void Initialize() override {}
  // Keeps both callbacks and runs neither, so a test can look at the game while the video is still
  // playing.
  void Show(std::function<void()> complete, std::function<void()> fail) override {
    ++shown;
    pendingComplete = std::move(complete);
    pendingFail = std::move(fail);
  }
  void Destroy() override {}
  void Hide() override {}
  void Request() override {}
  bool IsLoaded() override { return true; }

  // The callback is moved out and the field cleared before the call, so one showing completes at
  // most once. A callback that shows another video can store its own callbacks without having them
  // wiped afterwards.
  void WatchToTheEnd() {
    auto done = std::move(pendingComplete);
    pendingComplete = nullptr;
    if (done) done();
  }

  int shown = 0;
  std::function<void()> pendingComplete;
  std::function<void()> pendingFail;
};

// Counts resets of the match, leaving the bus's other listeners of the key alone.
class ResetCounter {
 public:
  ResetCounter() { EventDispatcher::Instance().AddListener(EventKey::RESET, this, &ResetCounter::On); }
  // The dispatcher outlives this object, so the listener has to be removed with the same key,
  // object and method; otherwise a later reset would call into a destroyed counter.
  ~ResetCounter() { EventDispatcher::Instance().RemoveListener(EventKey::RESET, this, &ResetCounter::On); }
  // The bus knows the counter by its address. A copy would never have been registered and would
  // count nothing.
  ResetCounter(const ResetCounter&) = delete;
  ResetCounter& operator=(const ResetCounter&) = delete;
  int count = 0;

 private:
  void On() { ++count; }
};

// The game scene with the menus closed, a match played to its end through real goals.
class ResultScreens : public ::testing::Test {
 protected:
  // Tests find their screen as the top of the stack, so a menu left open would be taken for the
  // result.
  void SetUp() override {
    ASSERT_NE(StackUI::Instance(), nullptr);
    StackUI::Instance()->DismissAllFrames();
    m.Frames(1);
  }
  // The list of ads is static and outlives the test. A fake left in it would offer a video to the
  // tests that expect none.
  void TearDown() override { Media::adss().clear(); }

  // Plays the last goal of a match that stood at p1 : p2 before it; player 1 scores it when
  // `p1Scores`.
  void Finish(int32_t p1, int32_t p2, bool p1Scores) {
    // The scores are written directly and only the last goal is played: Finish(6, 4, true) ends at
    // 7 - 4 and Finish(3, 6, false) at 3 - 7. The scoring side has to stand at 6 for the match to
    // end.
    m.mode().p1Score = p1;
    m.mode().p2Score = p2;
    m.PlacePuck({0, p1Scores ? 7.6f : -7.6f}, {0, p1Scores ? 20.0f : -20.0f});
    // Leaves the loop in the frame the match ends, so callers see the result screen as it opens.
    // The limit of 60 frames covers a puck that misses.
    for (int i = 0; i < 60 && GameManager::gameState == GameState::Playing; ++i) m.Frames(1);
    ASSERT_EQ(GameManager::gameState, GameState::None) << "the match did not end";
  }
  // Null means either an empty stack or a top frame of another type; tests that need to tell these
  // apart ask the stack directly.
  template <class T>
  T* Top() {
    MonoFrame* top = StackUI::Instance()->Current();
    return top != nullptr ? dynamic_cast<T*>(top) : nullptr;
  }
  // Accepts a null frame and passes null on. The path is relative to the frame, as in
  // "Panel/Continue".
  engine::GameObject* In(MonoFrame* frame, const std::string& path) {
    if (frame == nullptr) return nullptr;
    engine::Transform* found = frame->transform().Find(path);
    return found != nullptr ? &found->gameObject() : nullptr;
  }
  double Now() const { return m.app->time().time; }
  void RunFor(double seconds) {
    double until = Now() + seconds;
    while (Now() < until) m.Frames(1);
  }
  // Counts over the whole recording, so callers compare two readings. Without a recorder both are
  // -1 and their difference is 0, which fails the checks that expect a sound.
  int Played(const std::string& clip) {
    const engine::SilentAudioDevice* recorder = engine::AudioSystem::Of(*m.app).Recorder();
    if (recorder == nullptr) return -1;
    auto plays = recorder->Plays();
    return static_cast<int>(std::count_if(plays.begin(), plays.end(), [&](const auto& p) { return p.clip == clip; }));
  }
  int LitStars(WinUI& win) {
    int lit = 0;
    // Tests the star's own active flag and not its parents', so hiding the whole screen does not
    // change the count. Empty slots count as unlit.
    for (auto& star : win.stars) lit += star && star->gameObject().ActiveSelf() ? 1 : 0;
    return lit;
  }
  int Events(const std::string& name) {
    int n = 0;
    for (const auto& e : m.analytics->events) n += e.name == name && !e.custom ? 1 : 0;
    return n;
  }
  // Describes the field as text: the board's name, then one part per trap point, with "-" where no
  // trap stands. BoardOf builds the same form from the level data, so the two can be compared
  // directly.
  std::string Board() {
    GameLoader& loader = *m.game().gameLoader;
    std::string shown = loader.board ? loader.board->Name() : "";
    for (auto& point : loader.trapPoints) shown += "|" + (point->trapObject ? point->trapObject->Name() : std::string("-"));
    return shown;
  }
  // What the stored challenge level puts on the field.
  static std::string BoardOf(const LevelData& level) {
    const GameResource& catalogue = *GameResource::Instance();
    // Keeps what follows the last slash. Without a slash rfind gives npos, and adding 1 wraps to
    // 0, so the whole string is kept.
    auto base = [](const std::string& path) { return path.substr(path.rfind('/') + 1); };
    std::string shown = base(catalogue.boards[static_cast<std::size_t>(level.boardIndex)]);
    // A negative index means that this trap point stays empty. The others select a model in the
    // catalogue.
    for (int32_t trap : level.trapsIndex) {
      shown += "|" + (trap < 0 ? std::string("-") : base(catalogue.traps[static_cast<std::size_t>(trap)].model));
    }
    return shown;
  }

  gametest::MatchApp m;
};

TEST_F(ResultScreens, AWinPaysOneCoinPerStarByTheGoalMargin) {
  struct Case {
    int32_t p2;
    int32_t stars;
  };
  // The winner ends on 7, so the margins are 1, 2, 7 and 4 for 1, 2, 3 and 3 stars: the rating
  // stops at three.
  const std::vector<Case> cases{{6, 1}, {5, 2}, {0, 3}, {3, 3}};
  m.Start(Settings::GameMode::OnePlayer);
  for (const Case& c : cases) {
    SCOPED_TRACE("7-" + std::to_string(c.p2));
    // Read anew for each case, because the coins of earlier wins stay in the purse.
    int32_t before = Settings::Coin();
    Finish(6, c.p2, true);
    auto* win = Top<WinUI>();
    ASSERT_NE(win, nullptr) << "the win screen opens in the goal's frame";
    EXPECT_EQ(win->Rating(), c.stars);
    // The full amount is paid as the screen opens, before a single star is lit, so leaving early
    // loses nothing.
    EXPECT_EQ(Settings::Coin(), before + c.stars);
    EXPECT_EQ(gametest::TextOf(In(win, "Panel/Paid/Value")), "+" + std::to_string(c.stars));
    EXPECT_EQ(LitStars(*win), 0) << "the stars come later";
    // The third star is due 2.5 s after opening, so three seconds also leave time for its pop to
    // settle at full size.
    RunFor(3.0);
    EXPECT_EQ(LitStars(*win), c.stars);
    for (int32_t i = 0; i < c.stars; ++i) {
      EXPECT_EQ(win->stars[static_cast<std::size_t>(i)]->transform().LocalScale(), engine::Vector3::One());
    }
    EXPECT_EQ(Settings::Coin(), before + c.stars) << "paid once";
    ASSERT_TRUE(gametest::Tap(m, In(win, "Panel/Continue")));
  }
  // Here the margin is 0, which real play cannot reach with a winner, so the rating function is
  // called directly.
  EXPECT_EQ(WinUI::Review(7, 7), 1) << "a margin below one still earns a star";
}

TEST_F(ResultScreens, EachResultShowsTheFinalScoreAndPlaysItsJingleOnce) {
  const SoundManager& sounds = *SoundManager::Instance();
  struct Case {
    int32_t p1, p2;
    bool p1Scores;
    std::string score;
    std::string jingle, other;
    int coins;  // coin sounds once the screen has settled
  };
  const std::vector<Case> cases{{6, 4, true, "7 - 4", sounds.win, sounds.lose, 1},
                                {3, 6, false, "3 - 7", sounds.lose, sounds.win, 0}};
  m.Start(Settings::GameMode::OnePlayer);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.score);
    // The second case runs in the same app and the recording still holds the first one's sounds,
    // so every count starts from its own base.
    const int jingleBefore = Played(c.jingle), otherBefore = Played(c.other), coinBefore = Played(sounds.coin);
    Finish(c.p1, c.p2, c.p1Scores);
    MonoFrame* screen = StackUI::Instance()->Current();
    ASSERT_TRUE(dynamic_cast<WinUI*>(screen) != nullptr || dynamic_cast<LoseUI*>(screen) != nullptr);
    EXPECT_EQ(gametest::TextOf(In(screen, "Panel/Score")), c.score);
    EXPECT_EQ(Played(c.jingle) - jingleBefore, 1) << "as the screen opens";
    // A popup above hides the screen and brings it back: the jingle is not played again.
    screen->Pause();
    m.Frames(1);
    screen->Resume();
    // Long enough for the stars and the coin sound to finish, so a late second jingle would be
    // caught as well.
    RunFor(3.0);
    EXPECT_EQ(Played(c.jingle) - jingleBefore, 1);
    EXPECT_EQ(Played(c.other) - otherBefore, 0);
    EXPECT_EQ(Played(sounds.coin) - coinBefore, c.coins) << "the purse rings only for coins paid";
    // The tap also starts the next match, which the following case needs.
    ASSERT_TRUE(gametest::Tap(m, In(screen, c.p1Scores ? "Panel/Continue" : "Panel/Replay")));
  }
}

TEST_F(ResultScreens, StarsPopInOnTheirBeatEachWithItsSoundAndFinishAfterAPopupAbove) {
  m.Start(Settings::GameMode::OnePlayer);
  Finish(6, 0, true);
  auto* win = Top<WinUI>();
  ASSERT_NE(win, nullptr);
  // The expected times below are worked out for this delay, so a changed setting stops the test
  // here and not with puzzling times.
  ASSERT_FLOAT_EQ(win->delay, 0.5f);
  const std::vector<std::string>& clips = SoundManager::Instance()->stars;
  ASSERT_EQ(clips.size(), 3u);
  auto starSounds = [&] {
    std::vector<int> heard;
    for (const std::string& clip : clips) heard.push_back(Played(clip));
    return heard;
  };
  const std::vector<int> soundsBefore = starSounds();
  double opened = Now();
  std::vector<double> litAt;
  std::vector<std::vector<int>> soundsAt;
  // The limit of four seconds lies well past the last star, so a star that never lights ends the
  // loop and fails the size check.
  while (litAt.size() < 3 && Now() - opened < 4.0) {
    m.Frames(1);
    // Compares the stars noted so far with those lit now. If two lit in one frame, both would be
    // noted with the same time and the spacing check would fail.
    while (static_cast<int>(litAt.size()) < LitStars(*win)) {
      litAt.push_back(Now() - opened);
      soundsAt.push_back(starSounds());
    }
  }
  ASSERT_EQ(litAt.size(), 3u);
  const double frame = 1.0 / 60.0;
  for (std::size_t i = 0; i < 3; ++i) {
    // The stars are due at 1.5, 2.0 and 2.5 s. They are only seen at frame ends, hence the
    // tolerance of one frame.
    EXPECT_NEAR(litAt[i], 1.5 + 0.5 * static_cast<double>(i), frame + 1e-6) << "star " << i;
    for (std::size_t clip = 0; clip < 3; ++clip) {
      // The counts add up: when star 1 shows, clips 0 and 1 have each played once and clip 2 not
      // yet.
      EXPECT_EQ(soundsAt[i][clip] - soundsBefore[clip], clip <= i ? 1 : 0)
          << "star " << i << " plays its own clip as it shows; clip " << clips[clip];
    }
  }

  // The rating request over the screen hides it mid-reveal; the rest follows once it is back.
  ASSERT_TRUE(gametest::Tap(m, In(win, "Panel/Continue")));
  Finish(6, 0, true);
  win = Top<WinUI>();
  ASSERT_NE(win, nullptr);
  int32_t coins = Settings::Coin();
  // Between the first star at 1.5 s and the second at 2.0 s, so the screen is hidden with exactly
  // one star lit.
  RunFor(1.6);
  ASSERT_EQ(LitStars(*win), 1);
  win->Pause();
  // The hidden time runs past the moments when the other two stars were due. They must still
  // appear after the screen resumes.
  RunFor(2.0);
  win->Resume();
  RunFor(3.0);
  EXPECT_EQ(LitStars(*win), 3);
  EXPECT_EQ(Settings::Coin(), coins) << "showing again pays nothing more";
}

TEST_F(ResultScreens, ContinueAndReplayStartTheMatchAgainFromNil) {
  struct Case {
    bool win;
    const char* button;
  };
  m.Start(Settings::GameMode::OnePlayer);
  for (const Case& c : {Case{true, "Panel/Continue"}, Case{false, "Panel/Replay"}}) {
    SCOPED_TRACE(c.button);
    // A win ends 7 - 2 and a loss 2 - 7, so both scores are above zero and the reset of each can
    // be seen.
    Finish(c.win ? 6 : 2, c.win ? 2 : 6, c.win);
    MonoFrame* screen = StackUI::Instance()->Current();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->gameObject().Name(), c.win ? "WinUI" : "LoseUI");
    // Created after the last goal, so only resets caused by the button count. It leaves the bus at
    // the end of each round.
    ResetCounter resets;
    ASSERT_TRUE(gametest::Tap(m, In(screen, c.button)));
    EXPECT_EQ(resets.count, 1);
    EXPECT_EQ(m.mode().P1Score(), 0);
    EXPECT_EQ(m.mode().P2Score(), 0);
    EXPECT_EQ(gametest::TextOf(gametest::Find(m, "Canvas/Hud/Score1")), "0");
    EXPECT_EQ(gametest::TextOf(gametest::Find(m, "Canvas/Hud/Score2")), "0");
    EXPECT_EQ(GameManager::gameState, GameState::Playing);
    EXPECT_EQ(StackUI::Instance()->Current(), nullptr);
  }
}

TEST_F(ResultScreens, ContinuingAWonChallengeLevelPlaysTheNextOne) {
  Settings::SetCurrentLevel(0);
  m.Start(Settings::GameMode::Challenge);
  EXPECT_EQ(gametest::TextOf(gametest::Find(m, "Canvas/Hud/Level")), "LEVEL 1");
  std::string level1 = Board();
  Finish(6, 4, true);
  auto* win = Top<WinUI>();
  ASSERT_NE(win, nullptr);
  // The stored level moves on as soon as the match is won, while the field is rebuilt only by
  // Continue.
  EXPECT_EQ(gametest::TextOf(gametest::Find(m, "Canvas/Hud/Level")), "LEVEL 2");
  EXPECT_EQ(Board(), level1) << "the won level stays on screen behind the result";
  ASSERT_TRUE(gametest::Tap(m, In(win, "Panel/Continue")));
  m.Frames(1);
  ASSERT_TRUE(Settings::LevelData().has_value());
  EXPECT_EQ(Board(), BoardOf(*Settings::LevelData()));
  // Without this check, two levels with the same layout would let the comparison above pass even
  // if the field had not changed.
  EXPECT_NE(Board(), level1);
  EXPECT_EQ(gametest::TextOf(gametest::Find(m, "Canvas/Hud/Level")), "LEVEL 2");
  EXPECT_EQ(GameManager::gameState, GameState::Playing);
}

TEST_F(ResultScreens, WithoutAVideoReviveAndBonusOnlySayAdsNotLoad) {
  m.Start(Settings::GameMode::OnePlayer);
  Finish(2, 6, false);
  auto* lose = Top<LoseUI>();
  ASSERT_NE(lose, nullptr);
  ResetCounter resets;
  // No video is registered in this test, so the tap can only lead to the notice.
  ASSERT_TRUE(gametest::Tap(m, In(lose, "Panel/Revive")));
  auto* notice = Top<NotificationPopup>();
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->title->text, "Ads not load!");
  EXPECT_TRUE(lose->gameObject().ActiveSelf()) << "the lose screen stays visible under the notice";
  // The score, the game state, the reset count and the analytics all stay as they were: a revive
  // that cannot show its video must leave no trace.
  EXPECT_EQ(m.mode().P1Score(), 2);
  EXPECT_EQ(m.mode().P2Score(), 7);
  EXPECT_EQ(GameManager::gameState, GameState::None);
  EXPECT_EQ(resets.count, 0);
  EXPECT_EQ(Events("revive"), 0);
  // The notice takes no touch: the screen's buttons still work under it.
  ASSERT_TRUE(gametest::Tap(m, In(lose, "Panel/Replay")));
  EXPECT_EQ(GameManager::gameState, GameState::Playing);

  Finish(6, 5, true);
  auto* win = Top<WinUI>();
  ASSERT_NE(win, nullptr);
  // Read after the screen has opened, so the coins for the stars are already included and only a
  // bonus could change the number.
  int32_t coins = Settings::Coin();
  engine::GameObject* bonus = In(win, "Panel/Bonus");
  EXPECT_EQ(gametest::TextOf(In(win, "Panel/Bonus/Label")), "+" + std::to_string(GameResource::Instance()->videoBonus));
  ASSERT_TRUE(gametest::Tap(m, bonus));
  notice = Top<NotificationPopup>();
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->title->text, "Ads not load!");
  EXPECT_EQ(Settings::Coin(), coins);
  // The button stays because nothing was paid, so the player can try again.
  EXPECT_TRUE(bonus->ActiveSelf());
  EXPECT_EQ(Events("support"), 0);
}

TEST_F(ResultScreens, AWatchedVideoRevivesTheMatchOrPaysTheBonus) {
  auto video = std::make_shared<FakeRewarded>();
  // Shared between the list and the test, so the game can show the video while the test decides
  // when it ends.
  Media::adss().push_back(video);
  m.Start(Settings::GameMode::OnePlayer);
  Finish(2, 6, false);
  auto* lose = Top<LoseUI>();
  ASSERT_NE(lose, nullptr);
  ResetCounter resets;
  ASSERT_TRUE(gametest::Tap(m, In(lose, "Panel/Revive")));
  EXPECT_EQ(video->shown, 1);
  EXPECT_EQ(Top<NotificationPopup>(), nullptr);
  // Until the video is over nothing happens.
  m.Frames(10);
  EXPECT_EQ(m.mode().P2Score(), 7);
  EXPECT_EQ(Top<LoseUI>(), lose);
  EXPECT_EQ(Events("revive"), 0);

  video->WatchToTheEnd();
  m.Frames(1);
  // A revive keeps the player's own 2 goals and clears the opponent's 7, unlike a replay, which
  // clears both.
  EXPECT_EQ(m.mode().P1Score(), 2);
  EXPECT_EQ(m.mode().P2Score(), 0);
  EXPECT_EQ(GameManager::gameState, GameState::Playing);
  EXPECT_EQ(resets.count, 1);
  EXPECT_EQ(StackUI::Instance()->Current(), nullptr) << "the lose screen closed";
  ASSERT_EQ(Events("revive"), 1);
  // The last event recorded must be the revive, with the mode as its only parameter.
  EXPECT_EQ(m.analytics->events.back().params,
            (AnalyticsParams{{"game_mode", std::string("OnePlayer")}}));
  EXPECT_EQ(gametest::TextOf(gametest::Find(m, "Canvas/Hud/Score2")), "0");

  // The bonus: videoBonus coins on top of the stars, and the button goes.
  Finish(6, 5, true);
  auto* win = Top<WinUI>();
  ASSERT_NE(win, nullptr);
  int32_t coins = Settings::Coin();
  engine::GameObject* bonus = In(win, "Panel/Bonus");
  ASSERT_TRUE(gametest::Tap(m, bonus));
  EXPECT_EQ(video->shown, 2);
  EXPECT_EQ(Settings::Coin(), coins) << "not before the end of the video";
  const int rings = Played(SoundManager::Instance()->coin);
  video->WatchToTheEnd();
  // Checked without running a frame, so the bonus is paid inside the video's callback.
  EXPECT_EQ(Settings::Coin(), coins + GameResource::Instance()->videoBonus);
  EXPECT_EQ(Played(SoundManager::Instance()->coin), rings + 1) << "the bonus paid rings the purse";
  EXPECT_FALSE(bonus->ActiveSelf());
  EXPECT_EQ(Top<WinUI>(), win) << "the win screen stays";
  ASSERT_EQ(Events("support"), 1);
  // The button is now inactive, so the tap finds nothing to press and reports false.
  EXPECT_FALSE(gametest::Tap(m, bonus)) << "one bonus per win";
}

TEST_F(ResultScreens, HomeFromEitherScreenReloadsTheGameScene) {
  for (bool win : {true, false}) {
    SCOPED_TRACE(win ? "WinUI" : "LoseUI");
    // After the first round the reloaded scene stands at its menus again, so they have to be
    // closed as in SetUp.
    StackUI::Instance()->DismissAllFrames();
    m.Frames(1);
    m.Start(Settings::GameMode::OnePlayer);
    Finish(win ? 6 : 0, win ? 0 : 6, win);
    MonoFrame* screen = StackUI::Instance()->Current();
    ASSERT_NE(screen, nullptr);
    // A tracking reference empties when the old Game is destroyed. Comparing plain pointers could
    // mislead, since the new object might get the same address.
    engine::Ref<Game> before(Game::Instance());
    ASSERT_TRUE(gametest::Tap(m, In(screen, "Panel/Home")));
    m.Frames(2);
    EXPECT_FALSE(before) << "the old scene is gone";
    ASSERT_NE(Game::Instance(), nullptr);
    EXPECT_EQ(engine::SceneManager::Of(*m.app).Active().BuildIndex(), 0);
    EXPECT_EQ(Game::Instance()->SubGame(), nullptr) << "a fresh scene, waiting for the menus";
  }
}

TEST_F(ResultScreens, ANoticeRisesFadesAndClosesItselfOverTheScreenBelow) {
  m.Start(Settings::GameMode::OnePlayer);
  Finish(0, 6, false);
  auto* lose = Top<LoseUI>();
  ASSERT_NE(lose, nullptr);
  NotificationPopup* notice = NotificationPopup::Notify("Saved");
  ASSERT_NE(notice, nullptr);
  // The notice destroys itself while the loop runs, so it is reached through this reference, which
  // is tested again after every frame.
  engine::Ref<NotificationPopup> alive(notice);
  EXPECT_EQ(notice->title->text, "Saved");
  ASSERT_TRUE(notice->panel && notice->group) << "the notice stands on a panel of its own";
  // Start height, duration and rise are read before any frame runs, while the notice has not
  // moved.
  const float start = notice->panel->transform().LocalPosition().y;
  const float lasts = notice->Duration();
  const float rise = notice->h;
  const double opened = Now();
  float lastY = start;
  bool faded = false;
  while (alive && Now() - opened < lasts + 0.5) {
    m.Frames(1);
    // In its closing frame the object may still exist but is already marked for destruction; its
    // position and alpha are no longer of interest.
    if (!alive || alive->gameObject().IsPendingDestroy()) break;
    float y = alive->panel->transform().LocalPosition().y;
    EXPECT_GE(y, lastY) << "it only rises";
    lastY = y;
    float alpha = alive->group->alpha;
    double t = Now() - opened;
    // Full opacity is expected only until the fade begins, kFadeSeconds before the end. The extra
    // 0.02 s is a little more than one frame of 1/60 s.
    if (t < lasts - NotificationPopup::kFadeSeconds - 0.02) {
      EXPECT_FLOAT_EQ(alpha, 1.0f) << "at " << t;
    }
    faded = faded || alpha < 0.5f;
  }
  double closed = Now() - opened;
  m.Frames(1);
  EXPECT_FALSE(alive);
  EXPECT_NEAR(closed, lasts, 2.0 / 60.0);
  EXPECT_GT(rise, 0.0f);
  // The last height noted comes from the frame before closing, so it may fall slightly short of
  // the full rise; 5% allows for that.
  EXPECT_NEAR(lastY - start, rise, rise * 0.05f) << "risen by h";
  EXPECT_TRUE(faded);
  EXPECT_EQ(StackUI::Instance()->Current(), lose);
  EXPECT_TRUE(lose->gameObject().ActiveSelf());
}

TEST_F(ResultScreens, ANoticeStaysLongEnoughToReadAndLongerForMoreWords) {
  struct Case {
    std::string message;
  };
  // Ordered from the shortest message to the longest, because the loop at the end compares each
  // duration with the one before it.
  const std::vector<Case> cases{{""}, {"Saved"}, {"Ads not load!"},
                                {"The rewarded video could not be loaded. Check the connection and try again."}};
  std::vector<float> lasts;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    NotificationPopup* notice = NotificationPopup::Notify(c.message);
    ASSERT_NE(notice, nullptr);
    lasts.push_back(notice->Duration());
    EXPECT_GE(lasts.back(), 2.0f) << "never gone before it can be read";
    EXPECT_FLOAT_EQ(notice->Duration(c.message), lasts.back());
    // Closed by hand so that the notices do not pile up and the test need not wait for each to run
    // out.
    notice->OnCloseButtonClicked();
    m.Frames(1);
  }
  for (std::size_t i = 1; i < lasts.size(); ++i) EXPECT_GE(lasts[i], lasts[i - 1]);
  // The front entry is the empty message, which already gets the minimum time. The sentence must
  // beat it by more than a second, so a fixed duration for all messages would fail.
  EXPECT_GT(lasts.back(), lasts.front() + 1.0f) << "a sentence stays up longer than a word";
}

TEST_F(ResultScreens, ANoticeShowsWhereThePlayerLooked) {
  m.Start(Settings::GameMode::OnePlayer);
  Finish(0, 6, false);
  auto* lose = Top<LoseUI>();
  ASSERT_NE(lose, nullptr);
  auto centreOf = [](const engine::GameObject& o) { return gametest::ScreenCentre(o); };
  const engine::ScreenRect screen = lose->GetComponent<engine::RectTransform>()->ScreenBounds();  // the whole screen

  // Raised by nothing the player touched: the middle of the screen.
  NotificationPopup* notice = NotificationPopup::Notify("Saved");
  ASSERT_NE(notice, nullptr);
  engine::Vector2 at = centreOf(notice->panel->gameObject());
  // The match was ended without a tap, so there is no touched button for the notice to stand by.
  EXPECT_NEAR(at.x, screen.x + screen.width * 0.5f, 1.0f);
  EXPECT_NEAR(at.y, screen.y + screen.height * 0.5f, 1.0f);
  notice->OnCloseButtonClicked();
  m.Frames(1);

  // Raised by the revive button with no video to show: just above that button, on screen.
  engine::GameObject* revive = In(lose, "Panel/Revive");
  ASSERT_NE(revive, nullptr);
  ASSERT_TRUE(gametest::Tap(m, revive));
  auto* shown = Top<NotificationPopup>();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->title->text, "Ads not load!");
  const engine::Vector2 button = centreOf(*revive);
  const engine::ScreenRect panel = shown->panel->ScreenBounds();
  const float y = panel.y + panel.height * 0.5f;
  EXPECT_NEAR(panel.x + panel.width * 0.5f, button.x, 1.0f);
  // Screen y grows upwards, so a larger y is higher. The notice must be above the button's centre,
  // but by less than a quarter of the screen's height.
  EXPECT_GT(y, button.y) << "above the finger, not under it";
  EXPECT_LT(y - button.y, screen.height * 0.25f) << "and close to it";
  EXPECT_GE(panel.x, screen.x);
  EXPECT_LE(panel.x + panel.width, screen.x + screen.width);
}

TEST_F(ResultScreens, AQuestionShowsOnlyTheAnswersGivenAndActsBeforeClosing) {
  struct Case {
    std::optional<std::string> yes;
    std::optional<std::string> no;
    bool tapYes;
  };
  // An answer without text hides its button. The last two cases offer the same question and differ
  // only in the button tapped, so each action is seen to run alone.
  const std::vector<Case> cases{{"Yes", std::nullopt, true}, {"Leave", "Stay", false}, {"Leave", "Stay", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.yes.value_or("-") + "/" + c.no.value_or("-"));
    auto* popup = StackUI::Instance()->Show<YesNoPopup>({}, false, false);
    ASSERT_NE(popup, nullptr);
    std::vector<std::string> calls;
    // Builds an action that records its name and whether the popup was still open when it ran. The
    // calls list is captured by reference and lives until the case ends.
    auto act = [&, popup](const char* which) {
      return [&calls, popup, which] {
        // Still the popup on top and on screen while the action runs.
        bool open = StackUI::Instance()->Current() == popup && !popup->gameObject().IsPendingDestroy();
        calls.push_back(std::string(which) + (open ? " while open" : " after closing"));
      };
    };
    popup->SetContent(c.yes, c.no, "Leave the lobby?", act("yes"), act("no"));
    EXPECT_EQ(popup->buttonYes->ActiveSelf(), c.yes.has_value());
    EXPECT_EQ(popup->buttonNo->ActiveSelf(), c.no.has_value());
    EXPECT_EQ(popup->title->text, "Leave the lobby?");
    EXPECT_EQ(popup->yesText->text, *c.yes);
    engine::Ref<YesNoPopup> alive(popup);
    ASSERT_TRUE(gametest::Tap(m, c.tapYes ? popup->buttonYes.Get() : popup->buttonNo.Get()));
    // The whole list is compared, so this also proves that the action ran once and the other
    // answer's action did not run.
    EXPECT_EQ(calls, (std::vector<std::string>{std::string(c.tapYes ? "yes" : "no") + " while open"}));
    // The popup is gone by the time the tap helper returns, so from here on only the reference may
    // be asked about it.
    EXPECT_FALSE(alive);
    EXPECT_EQ(StackUI::Instance()->Current(), nullptr);
  }

  // Closed without an answer: neither action runs, now or later.
  auto* popup = StackUI::Instance()->Show<YesNoPopup>({}, false, false);
  ASSERT_NE(popup, nullptr);
  int ran = 0;
  popup->SetContent("Yes", std::nullopt, "Connection lost", [&] { ++ran; });
  popup->OnCloseButtonClicked();
  // Closing drops both stored actions, so nothing they captured, such as the counter here, can be
  // reached later through the popup.
  EXPECT_FALSE(popup->actionYes);
  EXPECT_FALSE(popup->actionNo);
  popup->OnCloseButtonClicked();  // a second close changes nothing
  m.Frames(1);
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(StackUI::Instance()->Current(), nullptr);
}

}  // namespace
