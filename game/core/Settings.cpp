#include "game/core/Settings.h"

#include "engine/loop/Application.h"
#include "engine/platform/Platform.h"
#include "game/core/EventDispatcher.h"
#include "game/core/GameHost.h"
#include "game/core/IPlayerPrefs.h"

int32_t Settings::Coin() { return IPlayerPrefs::GetInt(COIN, 0); }

void Settings::SetCoin(int32_t value) {
  IPlayerPrefs::SetInt(COIN, value);
  EventDispatcher::Instance().Dispatch(EventKey::OnCoinChanged, value);
}

void Settings::AddCoin(int32_t value) { SetCoin(Coin() + value); }

void Settings::SpendCoin(int32_t value) { SetCoin(Coin() - value); }

bool Settings::SpentCoin(int32_t value) {
  int32_t balance = Coin();
  if (balance < value) {
    EventDispatcher::Instance().Dispatch(EventKey::NOT_ENOUGH_COIN);
    return false;
  }
  SetCoin(Coin() - value);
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
