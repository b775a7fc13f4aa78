#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/assets/Reflect.h"
#include "game/core/GameSession.h"
#include "game/core/LevelData.h"

// The player's progress that every screen shares (coins, challenge levels, the vibration switch)
// and the menus' choices for the next match, which live in memory only.
class Settings {
 public:
  enum class GameMode : int32_t { OnePlayer = 0, TwoPlayer = 1, Challenge = 2 };
  enum class Difficulty : int32_t { Easy = 0, Medium = 1, Hard = 2, Insane = 3 };

  static inline const std::string VIBRATE_KEY = "vibrate";
  static inline const std::string LEVEL_DATA = "LEVEL_DATA";
  static inline const std::string CURRENT_LEVEL = "CURRENT_LEVEL";
  static inline const std::string LEVEL_MAX = "LEVEL_MAX";
  static inline const std::string COIN = "COIN";

  // The menus' choices for the next match, kept by the running game across scene loads.
  static inline SessionValue<GameMode, Settings> gameMode{GameMode::OnePlayer};
  static inline SessionValue<Difficulty, Settings> difficulty{Difficulty::Easy};

  static void SetGameMode(GameMode mode) { gameMode = mode; }
  static void SetDifficulty(Difficulty diff) { difficulty = diff; }

  static int32_t Coin();
  // Announces the new balance with EventKey::OnCoinChanged.
  static void SetCoin(int32_t value);
  // A payout: held at the largest balance the store keeps, and never below 0.
  static void AddCoin(int32_t value);
  // No check: the balance may go negative.
  static void SpendCoin(int32_t value);
  // A purchase: false (and EventKey::NOT_ENOUGH_COIN, balance untouched) when it costs more
  // than the balance; a price equal to the balance succeeds and leaves 0.
  static bool SpentCoin(int32_t value);

  static int32_t CurrentLevel();
  // Announces EventKey::LEVEL_CHANGED and raises LevelMax when the new level is higher.
  static void SetCurrentLevel(int32_t value);
  static int32_t LevelMax();
  static void SetLevelMax(int32_t value);
  // The level a win moves on to; the ladder's top rung is the largest level the store holds.
  static int32_t LevelAfter(int32_t level);

  static std::optional<::LevelData> LevelData();
  static void SetLevelData(::LevelData data);

  static bool Vibrate();
  static void SetVibrate(bool value);
  // The short pulse of a goal, when the vibration switch is on.
  static constexpr int POP_VIBRATE_MILLISECONDS = 50;
  static void PopVibrate();
};

template <>
struct engine::EnumNames<Settings::GameMode> {
  static constexpr std::array<std::pair<std::string_view, Settings::GameMode>, 3> entries{
      {{"OnePlayer", Settings::GameMode::OnePlayer},
       {"TwoPlayer", Settings::GameMode::TwoPlayer},
       {"Challenge", Settings::GameMode::Challenge}}};
};

template <>
struct engine::EnumNames<Settings::Difficulty> {
  static constexpr std::array<std::pair<std::string_view, Settings::Difficulty>, 4> entries{
      {{"Easy", Settings::Difficulty::Easy},
       {"Medium", Settings::Difficulty::Medium},
       {"Hard", Settings::Difficulty::Hard},
       {"Insane", Settings::Difficulty::Insane}}};
};
