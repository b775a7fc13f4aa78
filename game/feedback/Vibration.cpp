/*
 * Forwards pulses, patterns and cancels to the running game's platform, which ThePlatform looks up
 * afresh for each call. Without a running game they do nothing and HasVibrator answers false. The
 * saved vibration switch is not read here, unlike in Settings::PopVibrate.
 */
#include "game/feedback/Vibration.h"

#include "engine/loop/Application.h"
#include "engine/platform/AndroidVibrator.h"
#include "engine/platform/Platform.h"
#include "game/core/GameHost.h"

namespace {
engine::Platform* ThePlatform() {
  engine::Application* app = GameHost::App();
  return app != nullptr ? &engine::Platform::Of(*app) : nullptr;
}
}  // namespace

void Vibration::Init() {
  if (initialized) return;
  // Reaching the platform once makes its vibrator ready before the first goal.
  if (ThePlatform() != nullptr) initialized = true;
}

void Vibration::Vibrate(int milliseconds) {
  if (engine::Platform* platform = ThePlatform()) platform->Vibrate(milliseconds);
}

int Vibration::AndroidVersion() { return engine::AndroidApiLevel(); }

void Vibration::Vibrate(const std::vector<int64_t>& pattern, int repeat) {
  if (engine::Platform* platform = ThePlatform()) platform->VibratePattern(pattern, repeat);
}

void Vibration::Cancel() {
  if (engine::Platform* platform = ThePlatform()) platform->CancelVibration();
}

bool Vibration::HasVibrator() {
  engine::Platform* platform = ThePlatform();
  return platform != nullptr && platform->vibrator().HasVibrator();
}
