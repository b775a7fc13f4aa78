#pragma once

#include <string>
#include <vector>

#include "engine/assets/Reflect.h"

// The game's sounds by use, authored as assets/SoundManager.json; clips are names in the sound
// bank. Every sound goes to the scene's SoundController.
class SoundManager {
 public:
  std::vector<std::string> backgrounds;
  std::string buttonClick;
  std::vector<std::string> collisions;
  std::vector<std::string> goals;
  std::vector<std::string> stars;
  std::string goal;
  std::string coin;
  std::string win;
  std::string lose;

  void Reflect(engine::Reflector& r);

  // Loaded once by name; nullptr (with an error) when the asset is missing.
  static SoundManager* Instance();

  void PlayCollision() { PlayRandom(collisions); }
  void PlayRandom(const std::vector<std::string>& clips);
  void PlayGoal();
  void PlayStar(int index);
  void PlayBackground();
  void PlaySoundButtonClick();
  void PlayCoinSound();
  void PlayWinSound();
  void PlayLoseSound();

 private:
  static std::string Pick(const std::vector<std::string>& clips);
  static void Effect(const std::string& clip, float volume = 1.0f);
};
