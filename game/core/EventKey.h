#pragma once

#include <cstdint>

// Keys of the event bus. The values are fixed: plain integers address the same keys.
enum class EventKey : int32_t {
  OnApplicationPause = 0,
  OnApplicationResume = 1,
  OnCoinChanged = 2,
  OnGemChanged = 3,
  MANAGER_INIT = 4,
  MANAGER_LOSE = 5,
  MANAGER_REPLAY = 6,
  MANAGER_NEXT = 7,
  MANAGER_STARTGAME = 8,
  MANAGER_WIN = 9,
  MANAGER_REVIVE = 10,
  SFX_CHANGE = 11,
  SOUND_CHANGE = 12,
  LOAD_LEVEL = 13,
  GOAL = 14,
  RESET = 15,
  UNLOCK_JOYSTICK = 16,
  USE_JOYSTICK = 17,
  UNLOCK_BALL = 18,
  USE_BALL = 19,
  NOT_ENOUGH_COIN = 20,
  LEVEL_CHANGED = 21,
  BANNER_ADMOB_LOADED = 22,
};
