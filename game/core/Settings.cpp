#include "game/core/Settings.h"

#include <algorithm>
#include <limits>

#include "engine/loop/Application.h"
#include "engine/platform/Platform.h"
#include "game/core/EventDispatcher.h"
#include "game/core/GameHost.h"
#include "game/core/IPlayerPrefs.h"

namespace {

// Balances and levels are 32-bit in the store; sums are made wide and held at the ends, so a
// rich player's payout never wraps into debt.
int32_t Saturate(int64_t value, int64_t lowest = std::numeric_limits<int32_t>::min()) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, lowest, std::numeric_limits<int32_t>::max()));
}

}  // namespace

int32_t Settings::Coin() { return IPlayerPrefs::GetInt(COIN, 0); }

void Settings::SetCoin(int32_t value) {
  IPlayerPrefs::SetInt(COIN, value);
  EventDispatcher::Instance().Dispatch(EventKey::OnCoinChanged, value);
}

// A payout never leaves the player owing coins.
void Settings::AddCoin(int32_t value) { SetCoin(Saturate(int64_t{Coin()} + value, 0)); }

void Settings::SpendCoin(int32_t value) { SetCoin(Saturate(int64_t{Coin()} - value)); }

bool Settings::SpentCoin(int32_t value) {
  int32_t balance = Coin();
  if (balance < value) {
    EventDispatcher::Instance().Dispatch(EventKey::NOT_ENOUGH_COIN);
    return false;
  }
  SetCoin(Saturate(int64_t{Coin()} - value));
  return true;
}

int32_t Settings::CurrentLevel() { return IPlayerPrefs::GetInt(CURRENT_LEVEL, 0); }

void Settings::SetCurrentLevel(int32_t value) {
  IPlayerPrefs::SetInt(CURRENT_LEVEL, value);
  EventDispatcher::Instance().Dispatch(EventKey::LEVEL_CHANGED, value);
  if (LevelMax() < CurrentLevel()) SetLevelMax(CurrentLevel());
}

int32_t Settings::LevelMax() { return IPlayerPrefs::GetInt(LEVEL_MAX, 0); }

void Settings::SetLevelMax(int32_t value) { IPlayerPrefs::SetInt(LEVEL_MAX, value); }

int32_t Settings::LevelAfter(int32_t level) { return Saturate(int64_t{level} + 1); }

std::optional<::LevelData> Settings::LevelData() { return IPlayerPrefs::Get<::LevelData>(LEVEL_DATA); }

void Settings::SetLevelData(::LevelData data) { IPlayerPrefs::Set(LEVEL_DATA, data); }

bool Settings::Vibrate() { return IPlayerPrefs::GetBool(VIBRATE_KEY, true); }

void Settings::SetVibrate(bool value) { IPlayerPrefs::SetBool(VIBRATE_KEY, value); }

void Settings::PopVibrate() {
  // The switch is the settings' own; the pulse goes straight to the platform's vibrator, as the
  // haptics facade's pop does.
  engine::Application* app = GameHost::App();
  if (Vibrate() && app != nullptr) engine::Platform::Of(*app).Vibrate(POP_VIBRATE_MILLISECONDS);
}
