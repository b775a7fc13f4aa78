#pragma once

#include <functional>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace engine {

// Sounds by name. It starts with the game's built-in recipes (the names below); each clip is
// synthesised the first time it is asked for and kept, so start-up costs nothing. A recipe too
// slow to run inside a frame (the music loop) can be made on a worker thread instead.
class SoundBank {
 public:
  using Recipe = std::function<AudioClip()>;
  using Later = std::shared_future<std::shared_ptr<const AudioClip>>;
  // When a recipe runs: on the thread that first asks, or on a worker when asked through
  // GetLater. A recipe made in the background must be safe to run on another thread.
  enum class Making { OnUse, InBackground };

  static constexpr std::string_view kPuckHit = "puck_hit";
  static constexpr std::string_view kWallHit = "wall_hit";
  static constexpr std::string_view kGoal = "goal";
  static constexpr std::string_view kClick = "click";
  static constexpr std::string_view kCoin = "coin";
  static constexpr std::string_view kStar = "star";
  static constexpr std::string_view kStar1 = "star_1";
  static constexpr std::string_view kStar2 = "star_2";
  static constexpr std::string_view kStar3 = "star_3";
  static constexpr std::string_view kWinJingle = "win_jingle";
  static constexpr std::string_view kLoseJingle = "lose_jingle";
  static constexpr std::string_view kMusicLoop = "music_loop";

  SoundBank();

  // The clip, or nullptr for a name the bank does not know (warned once per name).
  std::shared_ptr<const AudioClip> Get(std::string_view name);
  // The clip as a future: ready at once unless its recipe is made in the background and has
  // not been made yet, in which case a worker makes it (once, however often it is asked).
  Later GetLater(std::string_view name);
  bool Has(std::string_view name) const;
  std::vector<std::string> Names() const;

  // Adds or replaces a recipe; a clip already made under that name is made again on next use.
  // The clip takes the bank's name whatever the recipe called it.
  void Add(std::string name, Recipe recipe, Making making = Making::OnUse);
  void Add(AudioClip clip);

  // One built-in recipe by itself (an empty clip for an unknown name), without a bank.
  static AudioClip MakeBuiltIn(std::string_view name);
  static std::vector<std::string_view> BuiltInNames();

 private:
  std::map<std::string, Recipe, std::less<>> recipes_;
  std::map<std::string, std::shared_ptr<const AudioClip>, std::less<>> made_;
  std::set<std::string, std::less<>> warned_;
  // Names whose recipe is still the built-in one.
  std::set<std::string, std::less<>> builtIn_;
  std::set<std::string, std::less<>> background_;
  // Clips being made on a worker; kept here so that dropping every other copy never waits.
  std::map<std::string, Later, std::less<>> making_;
};

}  // namespace engine
