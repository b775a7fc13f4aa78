/*
 * Picks clips from the authored names and hands them to the scene's SoundController, as effects
 * through Effect or as music through PlayBackground. Pick makes the random draw for the lists. An
 * empty list, an empty name or an absent controller ends in silence, so callers need no checks of
 * their own once they hold the manager.
 */
#include "game/feedback/SoundManager.h"

#include <algorithm>
#include <memory>

#include "engine/assets/Resources.h"
#include "engine/loop/Application.h"
#include "game/core/CachedAsset.h"
#include "game/core/GameHost.h"
#include "game/feedback/SoundController.h"

void SoundManager::Reflect(engine::Reflector& r) {
  r.Field("backgrounds", backgrounds);
  r.Field("buttonClick", buttonClick);
  r.Field("collisions", collisions);
  r.Field("goals", goals);
  r.Field("stars", stars);
  r.Field("goal", goal);
  r.Field("coin", coin);
  r.Field("win", win);
  r.Field("lose", lose);
}

SoundManager* SoundManager::Instance() { return CachedAsset<SoundManager>("SoundManager"); }

std::string SoundManager::Pick(const std::vector<std::string>& clips) {
  engine::Application* app = GameHost::App();
  // Both cases give an empty name, which Effect and PlayMusicClip ignore.
  if (clips.empty() || app == nullptr) return {};
  return clips[static_cast<std::size_t>(app->random().Range(0, static_cast<int>(clips.size())))];
}

void SoundManager::Effect(const std::string& clip, float volume) {
  if (clip.empty()) return;
  if (SoundController* controller = SoundController::Instance()) controller->PlaySFXClip(clip, volume);
}

void SoundManager::PlayRandom(const std::vector<std::string>& clips) { Effect(Pick(clips)); }

void SoundManager::PlayGoal() {
  // The goal sound is layered on the drawn clip only when it is another clip: the same clip
  // started twice at once just plays louder and phases.
  std::string drawn = Pick(goals);
  Effect(drawn);
  // With no goals listed, drawn is empty and the goal clip still plays alone; if both are empty
  // they are equal and nothing plays.
  if (goal != drawn) Effect(goal);
}

void SoundManager::PlayStar(int index) {
  if (stars.empty()) return;
  // An index out of range takes the nearest clip: with three clips, 5 plays clip 2 and -1 plays
  // clip 0.
  Effect(stars[static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(stars.size()) - 1))]);
}

void SoundManager::PlayBackground() {
  if (SoundController* controller = SoundController::Instance()) controller->PlayMusicClip(Pick(backgrounds), 0.5f);
}

void SoundManager::PlaySoundButtonClick() { Effect(buttonClick); }
void SoundManager::PlayCoinSound() { Effect(coin); }
void SoundManager::PlayWinSound() { Effect(win); }
void SoundManager::PlayLoseSound() { Effect(lose); }
