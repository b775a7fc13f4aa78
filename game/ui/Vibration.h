#pragma once

// The phone's vibrator. On desktop the platform's recording vibrator takes the calls and
// nothing moves.
class Vibration {
 public:
  static void Init();
  static bool initialized;

  static void Vibrate(int milliseconds);
  static void VibratePop() { Vibrate(50); }
  static void VibratePeek() { Vibrate(100); }
  static void Cancel();
  static bool HasVibrator();
};
