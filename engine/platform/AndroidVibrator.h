#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/platform/Vibrator.h"

namespace engine {

// The calls the Android vibrator service offers, one per Java method the game uses. The real
// one goes through SDL's JNI bridge and exists only in Android builds; tests give their own.
class VibratorService {
 public:
  virtual ~VibratorService() = default;
  virtual bool HasVibrator() = 0;
  virtual void Vibrate(int64_t milliseconds) = 0;                             // vibrate(long)
  virtual void VibrateOneShot(int64_t milliseconds, int amplitude) = 0;       // vibrate(createOneShot)
  virtual void VibratePattern(const std::vector<int64_t>& pattern, int repeat) = 0;   // vibrate(long[], int)
  virtual void VibrateWaveform(const std::vector<int64_t>& pattern, int repeat) = 0;  // vibrate(createWaveform)
  virtual void Cancel() = 0;
};

// The phone's motor. Older systems (below API level 26) take plain lengths and patterns; newer
// ones want vibration effects, which the old calls no longer drive reliably.
class AndroidVibrator final : public Vibrator {
 public:
  static constexpr int kEffectsApiLevel = 26;
  static constexpr int kDefaultAmplitude = -1;

  AndroidVibrator(int apiLevel, std::unique_ptr<VibratorService> service);

  bool HasVibrator() const override;
  void Vibrate(int milliseconds) override;
  void VibratePattern(const std::vector<int64_t>& pattern, int repeat) override;
  void Cancel() override;

  int ApiLevel() const { return apiLevel_; }

 private:
  int apiLevel_;
  std::unique_ptr<VibratorService> service_;
};

// The device's vibrator, reached once through SDL's JNI bridge; nullptr off Android or when the
// activity offers no vibrator service.
std::unique_ptr<AndroidVibrator> OpenAndroidVibrator();
// The system's API level on Android, 0 elsewhere.
int AndroidApiLevel();

}  // namespace engine
