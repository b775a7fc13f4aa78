#pragma once

#include <cstdint>
#include <vector>

#include "game/core/GameSession.h"
#include "game/core/Settings.h"

// The phone's vibrator. On desktop the platform's recording vibrator takes the calls and
// nothing moves.
class Vibration {
 public:
  static void Init();
  static inline SessionValue<bool, Vibration> initialized{false};

  // The system's API level on Android; 0 elsewhere.
  static int AndroidVersion();
  static void Vibrate(int milliseconds);
  // Off and on lengths in milliseconds, starting with a pause; repeat -1 plays it once.
  static void Vibrate(const std::vector<int64_t>& pattern, int repeat);
  // Desktops have no motor to pulse by default.
  static void Vibrate() {}
  static void VibratePop() { Vibrate(Settings::POP_VIBRATE_MILLISECONDS); }
  static void VibratePeek() { Vibrate(100); }
  static void VibrateNope() { Vibrate({0, 50, 50, 50}, -1); }
  static void Cancel();
  static bool HasVibrator();
};
