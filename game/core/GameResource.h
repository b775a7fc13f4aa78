#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Reflect.h"
#include "game/core/BallData.h"
#include "game/core/JoystickData.h"
#include "game/core/TrapData.h"

// The catalogue of everything the game places or sells: boards, bots, traps, skins, the target
// score and the video bonus. Authored as assets/GameResource.json; templates are named.
class GameResource {
 public:
  int32_t winScore = 7;
  int32_t videoBonus = 3;
  std::string collisionEffect;
  std::vector<JoystickData> joystickDatas;
  std::vector<BallData> ballDatas;
  std::vector<std::string> boards;
  std::vector<std::string> bots;
  std::vector<TrapData> traps;

  void Reflect(engine::Reflector& r);

  // Loaded by name on first use (and again for a new application); nullptr, with an error,
  // when the asset is missing.
  static GameResource* Instance();

  // Makes sure one paddle skin and one puck skin are in use: entry 0 of a list when no skin of
  // that kind matches the stored id (a fresh install, or an id that no longer exists).
  void Initialize();
  const JoystickData* CurrentJoystickData() const;
  const BallData* CurrentBallData() const;
  // Empty when there are no boards.
  std::string BoardDefault() const;
  // The default board in one- and two-player matches; any board, drawn at random, in a challenge.
  std::string CurrentBoard() const;
};
