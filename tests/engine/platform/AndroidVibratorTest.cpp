/*
 * Checks how the vibrator turns simple requests into Java-side calls that depend on the Android
 * API level. A recording service stands behind the motor and writes each call as text into a
 * vector owned by the test, so a whole sequence compares as a list of strings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/AndroidVibrator.h"

namespace {

using engine::AndroidVibrator;

// Writes down which Java call the vibrator would have made.
class RecordingService : public engine::VibratorService {
 public:
  explicit RecordingService(std::vector<std::string>* calls) : calls_(calls) {}
  bool HasVibrator() override { return true; }
  void Vibrate(int64_t ms) override { calls_->push_back("vibrate(" + std::to_string(ms) + ")"); }
  void VibrateOneShot(int64_t ms, int amplitude) override {
    calls_->push_back("oneShot(" + std::to_string(ms) + "," + std::to_string(amplitude) + ")");
  }
  void VibratePattern(const std::vector<int64_t>& p, int repeat) override { calls_->push_back("pattern" + Of(p, repeat)); }
  void VibrateWaveform(const std::vector<int64_t>& p, int repeat) override { calls_->push_back("waveform" + Of(p, repeat)); }
  void Cancel() override { calls_->push_back("cancel"); }

 private:
  // Each value is followed by a space and the repeat index comes last, so {0, 50, 50, 50} with -1
  // becomes "(0 50 50 50 r-1)".
  static std::string Of(const std::vector<int64_t>& p, int repeat) {
    std::string s = "(";
    for (int64_t v : p) s += std::to_string(v) + " ";
    return s + "r" + std::to_string(repeat) + ")";
  }
  std::vector<std::string>* calls_;
};

TEST(AndroidVibrator, OlderSystemsGetPlainCallsAndNewerOnesEffects) {
  struct Case {
    int api;
    std::vector<std::string> expected;
  };
  // 25 and 26 sit on either side of the switch from plain calls to effects.
  const std::vector<Case> cases = {
      {25, {"vibrate(50)", "pattern(0 50 50 50 r-1)", "cancel"}},
      {26, {"oneShot(50,-1)", "waveform(0 50 50 50 r-1)", "cancel"}},
      {34, {"oneShot(50,-1)", "waveform(0 50 50 50 r-1)", "cancel"}},
  };
  for (const Case& c : cases) {
    // Declared before the motor, so it outlives the service that holds a pointer to it.
    std::vector<std::string> calls;
    AndroidVibrator motor(c.api, std::make_unique<RecordingService>(&calls));
    EXPECT_TRUE(motor.HasVibrator());
    motor.Vibrate(50);
    motor.VibratePattern({0, 50, 50, 50}, -1);
    // The expected lists hold no entry for this call, so an empty pattern must stop before the
    // service.
    motor.VibratePattern({}, -1);  // nothing to play
    motor.Cancel();
    EXPECT_EQ(calls, c.expected) << "API level " << c.api;
  }
}

TEST(AndroidVibrator, WithoutAServiceEverythingIsQuiet) {
  AndroidVibrator motor(30, nullptr);
  EXPECT_FALSE(motor.HasVibrator());
  motor.Vibrate(50);
  motor.Cancel();
  EXPECT_EQ(engine::OpenAndroidVibrator(), nullptr) << "desktops have no phone motor";
  EXPECT_EQ(engine::AndroidApiLevel(), 0);
}

}  // namespace
