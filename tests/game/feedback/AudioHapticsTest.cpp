/*
 * Drives sound and vibration through a match app and then asks the recording devices what reached
 * them. Clip names are counted in the silent audio device, and pulses are read from the desktop
 * vibrator's list of calls. Both records grow for as long as a test runs, so later expectations
 * are totals, not differences.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "../match/MatchTestSupport.h"
#include "engine/audio/AudioSystem.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Vibrator.h"
#include "game/core/IPlayerPrefs.h"
#include "game/feedback/SoundController.h"
#include "game/feedback/SoundManager.h"
#include "game/feedback/Vibration.h"

namespace {

int Played(gametest::MatchApp& m, const std::string& clip) {
  const engine::SilentAudioDevice* recorder = engine::AudioSystem::Of(*m.app).Recorder();
  // Returning -1 makes a missing recorder fail an expected count, where 0 could be taken for a
  // clip that was not played.
  if (recorder == nullptr) return -1;
  // Kept in a local so that begin() and end() belong to the same container.
  auto plays = recorder->Plays();
  return static_cast<int>(std::count_if(plays.begin(), plays.end(), [&](const auto& p) { return p.clip == clip; }));
}

const engine::DesktopVibrator& Motor(gametest::MatchApp& m) {
  // A cast to a reference throws std::bad_cast if the platform holds another kind of vibrator, so
  // the test fails instead of reading the wrong object.
  return dynamic_cast<const engine::DesktopVibrator&>(engine::Platform::Of(*m.app).vibrator());
}

TEST(AudioHaptics, AFreshInstallPlaysMusicAndEffectsAndGoalsPulse) {
  gametest::MatchApp m;
  SoundController* sound = SoundController::Instance();
  ASSERT_NE(sound, nullptr);
  EXPECT_TRUE(SoundController::SoundEnable());
  EXPECT_TRUE(SoundController::SfxEnable());
  EXPECT_EQ(Played(m, "music_loop"), 1);
  EXPECT_FALSE(sound->music->Mute());

  m.Start(Settings::GameMode::OnePlayer);
  // The puck starts near the lower end and moves down, and 20 frames are enough for it to score.
  // The goal counts for P2.
  m.PlacePuck({0, -7.6f}, {0, -20});
  m.Frames(20);
  EXPECT_EQ(m.mode().P2Score(), 1);
  EXPECT_EQ(Played(m, "goal"), 1) << "one goal clip per goal, never the same clip twice at once";
  ASSERT_EQ(Motor(m).Calls().size(), 1u);
  EXPECT_EQ(Motor(m).Calls()[0].milliseconds, 50);
}

TEST(AudioHaptics, TheSwitchesMuteTheirOwnChannelAndAreSaved) {
  gametest::MatchApp m;
  SoundController* sound = SoundController::Instance();
  ASSERT_NE(sound, nullptr);
  SoundController::SetSoundEnable(false);
  // The fallback of -1 shows that the 0 was really written under the key.
  EXPECT_EQ(IPlayerPrefs::GetInt("soundmode", -1), 0);
  EXPECT_TRUE(sound->music->Mute());
  EXPECT_FALSE(sound->sfx->Mute()) << "effects go on";
  SoundController::SetSfxEnable(false);
  EXPECT_TRUE(sound->sfx->Mute());
  // Turning the music back on must leave the effects muted, which shows that neither switch drives
  // the other's channel.
  SoundController::SetSoundEnable(true);
  EXPECT_FALSE(sound->music->Mute());
  EXPECT_TRUE(sound->sfx->Mute());
}

TEST(AudioHaptics, VibrationFollowsItsSwitchAndStarsAreClamped) {
  gametest::MatchApp m;
  Settings::SetVibrate(false);
  Settings::PopVibrate();
  // With the switch off the request does not reach the motor at all, so the next pulse is the
  // first call recorded.
  EXPECT_TRUE(Motor(m).Calls().empty());
  Settings::SetVibrate(true);
  Settings::PopVibrate();
  EXPECT_EQ(Motor(m).Calls().size(), 1u);
  // The "nope" buzz: no delay, 50 on, 50 off, 50 on, played once.
  Vibration::VibrateNope();
  ASSERT_EQ(Motor(m).Calls().size(), 2u);
  EXPECT_EQ(Motor(m).Calls()[1].kind, engine::DesktopVibrator::Call::Kind::Pattern);
  EXPECT_EQ(Motor(m).Calls()[1].pattern, (std::vector<int64_t>{0, 50, 50, 50}));
  EXPECT_EQ(Motor(m).Calls()[1].repeat, -1);

  SoundManager* sounds = SoundManager::Instance();
  ASSERT_NE(sounds, nullptr);
  sounds->PlayStar(3);  // more stars than clips: the last clip
  // The index is held at the last clip, so asking for star 3 plays stars.back() once instead of
  // reading past the end.
  EXPECT_EQ(Played(m, sounds->stars.back()), 1);
}

}  // namespace
