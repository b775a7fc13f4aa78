/*
 * Numbers the states a game can be in, starting from None.
 */
#pragma once

#include <cstdint>

enum class GameState : int32_t { None = 0, Playing = 1, Win = 2, Lose = 3, Pause = 4 };
