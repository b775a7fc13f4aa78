#include "engine/audio/SoundBank.h"

#include <array>
#include <mutex>
#include <utility>

#include "engine/audio/Synth.h"
#include "engine/log/Log.h"

namespace engine {

namespace {

// A shaped, optionally filtered tone: the building block of every jingle below.
Signal Voice(Wave wave, float hz, float seconds, Envelope env, float lowPassHz = 0.0f, float endHz = 0.0f) {
  Signal s = Synth::Tone({.wave = wave, .hz = hz, .endHz = endHz, .seconds = seconds});
  if (lowPassHz > 0.0f) Synth::LowPass(s, lowPassHz);
  Synth::Shape(s, env);
  return s;
}

constexpr Envelope kPluck{.attack = 0.002f, .decay = 0.08f, .sustain = 0.35f, .release = 0.06f};
constexpr Envelope kStrike{.attack = 0.001f, .decay = 0.03f, .sustain = 0.2f, .release = 0.04f};

// A bright, short "tock": a falling triangle with a soft click on top and a little weight below.
AudioClip PuckHit() {
  Signal s = Voice(Wave::Triangle, 620.0f, 0.09f, kStrike, 0.0f, 330.0f);
  Signal click = Synth::Noise({.seconds = 0.014f, .seed = 3, .lowPassHz = 3500.0f});
  Synth::Shape(click, {.attack = 0.0005f, .decay = 0.008f, .sustain = 0.0f, .release = 0.004f});
  Synth::MixInto(s, click, 0.0f, 0.45f);
  Synth::MixInto(s, Voice(Wave::Sine, 180.0f, 0.06f, kStrike, 0.0f, 110.0f), 0.0f, 0.4f);
  return Synth::Finish(std::string(SoundBank::kPuckHit), std::move(s));
}

// Duller and lower than the puck: the rail is padded.
AudioClip WallHit() {
  Signal s = Voice(Wave::Sine, 240.0f, 0.1f, kStrike, 0.0f, 150.0f);
  Synth::MixInto(s, Voice(Wave::Triangle, 480.0f, 0.07f, kStrike, 0.0f, 300.0f), 0.0f, 0.3f);
  Signal thud = Synth::Noise({.seconds = 0.03f, .seed = 5, .lowPassHz = 1200.0f});
  Synth::Shape(thud, {.attack = 0.001f, .decay = 0.015f, .sustain = 0.0f, .release = 0.01f});
  Synth::MixInto(s, thud, 0.0f, 0.35f);
  return Synth::Finish(std::string(SoundBank::kWallHit), std::move(s));
}

// A rising arpeggio into a held major chord.
AudioClip Goal() {
  Signal s;
  const std::array<int, 3> run{72, 76, 79};  // C5 E5 G5
  for (std::size_t i = 0; i < run.size(); ++i) {
    Synth::MixInto(s, Voice(Wave::Square, Synth::MidiToHz(run[i]), 0.09f, kPluck, 3000.0f), 0.07f * i, 0.5f);
  }
  const std::array<int, 4> chord{72, 76, 79, 84};  // C5 E5 G5 C6
  const Envelope held{.attack = 0.01f, .decay = 0.15f, .sustain = 0.55f, .release = 0.25f};
  for (int midi : chord) Synth::MixInto(s, Voice(Wave::Triangle, Synth::MidiToHz(midi), 0.5f, held), 0.21f, 0.3f);
  Synth::MixInto(s, Voice(Wave::Square, Synth::MidiToHz(84), 0.5f, held, 2500.0f), 0.21f, 0.25f);
  return Synth::Finish(std::string(SoundBank::kGoal), std::move(s));
}

// A menu tick: short enough to press repeatedly without getting tiring.
AudioClip Click() {
  Signal s = Voice(Wave::Sine, 1500.0f, 0.03f, {.attack = 0.0005f, .decay = 0.015f, .sustain = 0.0f, .release = 0.01f},
                   0.0f, 1100.0f);
  Signal tick = Synth::Noise({.seconds = 0.006f, .seed = 9, .highPassHz = 4000.0f});
  Synth::Shape(tick, {.attack = 0.0005f, .decay = 0.003f, .sustain = 0.0f, .release = 0.002f});
  Synth::MixInto(s, tick, 0.0f, 0.2f);
  return Synth::Finish(std::string(SoundBank::kClick), std::move(s));
}

// Two quick notes a fourth apart, the second left to ring.
AudioClip Coin() {
  Signal s = Voice(Wave::Square, Synth::MidiToHz(83), 0.07f, kStrike, 6000.0f);  // B5
  Synth::Append(s, Voice(Wave::Square, Synth::MidiToHz(88), 0.28f,               // E6
                         {.attack = 0.001f, .decay = 0.12f, .sustain = 0.3f, .release = 0.12f}, 6000.0f));
  return Synth::Finish(std::string(SoundBank::kCoin), std::move(s));
}

// A sparkle: overlapping high plucks climbing an octave, with a faint shimmer an octave up.
// `lift` raises the whole sparkle in semitones, so the stars of one win climb.
Signal Sparkle(int lift) {
  Signal s;
  const std::array<int, 4> run{84, 88, 91, 96};  // C6 E6 G6 C7
  for (std::size_t i = 0; i < run.size(); ++i) {
    float hz = Synth::MidiToHz(run[i] + lift);
    Synth::MixInto(s, Voice(Wave::Triangle, hz, 0.25f, kPluck), 0.06f * i, 0.5f);
    Synth::MixInto(s, Voice(Wave::Sine, 2.0f * hz, 0.2f, kPluck), 0.06f * i + 0.01f, 0.12f);
  }
  return s;
}

AudioClip Star() { return Synth::Finish(std::string(SoundBank::kStar), Sparkle(0)); }
// The three stars of a win a major third apart: C, E, then G.
AudioClip Star1() { return Synth::Finish(std::string(SoundBank::kStar1), Sparkle(-12)); }
AudioClip Star2() { return Synth::Finish(std::string(SoundBank::kStar2), Sparkle(-8)); }
AudioClip Star3() { return Synth::Finish(std::string(SoundBank::kStar3), Sparkle(-5)); }

// Lead, harmony and bass for a short jingle: (midi, start beat, beats) per note.
struct JingleNote {
  int midi;
  float at;
  float length;
};

Signal Line(Wave wave, const std::vector<JingleNote>& notes, float beatSeconds, Envelope env, float gain,
            float lowPassHz = 0.0f) {
  Signal s;
  for (const JingleNote& n : notes) {
    Synth::MixInto(s, Voice(wave, Synth::MidiToHz(n.midi), n.length * beatSeconds, env, lowPassHz), n.at * beatSeconds,
                   gain);
  }
  return s;
}

AudioClip WinJingle() {
  const float beat = 0.13f;
  Signal s = Line(Wave::Triangle, {{67, 0, 1}, {72, 1, 1}, {76, 2, 1}, {79, 3, 1}, {84, 4, 4}}, beat,
                  {.attack = 0.004f, .decay = 0.1f, .sustain = 0.6f, .release = 0.12f}, 0.55f);
  Synth::MixInto(s, Line(Wave::Square, {{64, 4, 4}, {67, 4, 4}}, beat,
                         {.attack = 0.01f, .decay = 0.2f, .sustain = 0.5f, .release = 0.2f}, 0.15f, 2200.0f));
  Synth::MixInto(s, Line(Wave::Sine, {{48, 0, 2}, {43, 2, 2}, {48, 4, 4}}, beat, kPluck, 0.45f));
  return Synth::Finish(std::string(SoundBank::kWinJingle), std::move(s));
}

// Falling half steps and a last note that sags in pitch: disappointed, not harsh.
AudioClip LoseJingle() {
  const float beat = 0.2f;
  const Envelope env{.attack = 0.006f, .decay = 0.1f, .sustain = 0.6f, .release = 0.08f};
  Signal s = Line(Wave::Saw, {{67, 0, 1}, {66, 1, 1}, {65, 2, 1}}, beat, env, 0.45f, 1500.0f);
  Synth::MixInto(
      s,
      Voice(Wave::Saw, Synth::MidiToHz(64), 0.6f, {.attack = 0.006f, .decay = 0.2f, .sustain = 0.5f, .release = 0.3f},
            1500.0f, Synth::MidiToHz(63)),
      3.0f * beat, 0.45f);
  Synth::MixInto(s, Line(Wave::Sine, {{43, 0, 3}, {40, 3, 3}}, beat, kPluck, 0.4f));
  return Synth::Finish(std::string(SoundBank::kLoseJingle), std::move(s));
}

// Four bars of I-vi-IV-V: a bouncing bass, a soft pad, a square lead and quiet hats. Calm
// enough to sit under a match, with a recognisable hook.
AudioClip MusicLoop() {
  MusicLoopSettings loop;
  loop.bpm = 112.0f;
  loop.bars = 4;

  MusicPart bass{.wave = Wave::Triangle, .gain = 0.55f, .gate = 0.8f};
  for (int root : {48, 45, 41, 43}) {  // C3 A2 F2 G2
    for (int step : {0, 0, 12, 0}) bass.notes.push_back({root + step, 1.0f, step == 0 ? 1.0f : 0.8f});
  }
  loop.parts.push_back(bass);

  const Envelope pad{.attack = 0.08f, .decay = 0.3f, .sustain = 0.7f, .release = 0.3f};
  MusicPart padLow{.wave = Wave::Sine, .gain = 0.12f, .pan = -0.3f, .gate = 0.95f, .envelope = pad};
  MusicPart padHigh{.wave = Wave::Sine, .gain = 0.1f, .pan = 0.3f, .gate = 0.95f, .envelope = pad};
  for (int midi : {60, 57, 53, 55}) padLow.notes.push_back({midi, 4.0f});
  for (int midi : {64, 60, 57, 59}) padHigh.notes.push_back({midi, 4.0f});
  loop.parts.push_back(padLow);
  loop.parts.push_back(padHigh);

  MusicPart lead{.wave = Wave::Square, .gain = 0.2f, .pan = -0.15f, .gate = 0.8f, .lowPassHz = 2500.0f};
  lead.notes = {
      {76, 0.5f}, {79, 0.5f}, {84, 1.0f}, {79, 0.5f}, {76, 0.5f}, {kRest, 1.0f},  // C
      {81, 0.5f}, {84, 0.5f}, {88, 1.0f}, {84, 0.5f}, {81, 0.5f}, {kRest, 1.0f},  // Am
      {77, 0.5f}, {81, 0.5f}, {84, 1.0f}, {81, 0.5f}, {77, 0.5f}, {kRest, 1.0f},  // F
      {79, 0.5f}, {83, 0.5f}, {86, 1.0f}, {83, 0.5f}, {79, 0.5f}, {74, 1.0f},     // G
  };
  loop.parts.push_back(lead);

  loop.hats = {.gain = 0.12f, .perBeat = 2};
  return Synth::MusicLoop(std::string(SoundBank::kMusicLoop), loop);
}

const std::array<std::pair<std::string_view, AudioClip (*)()>, 12> kBuiltIns{{
    {SoundBank::kPuckHit, PuckHit},
    {SoundBank::kWallHit, WallHit},
    {SoundBank::kGoal, Goal},
    {SoundBank::kClick, Click},
    {SoundBank::kCoin, Coin},
    {SoundBank::kStar, Star},
    {SoundBank::kStar1, Star1},
    {SoundBank::kStar2, Star2},
    {SoundBank::kStar3, Star3},
    {SoundBank::kWinJingle, WinJingle},
    {SoundBank::kLoseJingle, LoseJingle},
    {SoundBank::kMusicLoop, MusicLoop},
}};

// The built-in recipes always make the same clip: one synthesis serves every bank of the
// process (every game a test or benchmark starts), the music loop above all. Safe to call from
// any thread.
std::shared_ptr<const AudioClip> SharedBuiltIn(const std::string& name, AudioClip (*make)()) {
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<const AudioClip>, std::less<>> shared;
  std::lock_guard<std::mutex> lock(mutex);
  auto it = shared.find(name);
  if (it == shared.end()) {
    AudioClip clip = make();
    clip.SetName(name);
    it = shared.emplace(name, std::make_shared<const AudioClip>(std::move(clip))).first;
  }
  return it->second;
}

AudioClip (*BuiltInRecipe(std::string_view name))() {
  for (const auto& [builtIn, make] : kBuiltIns) {
    if (builtIn == name) return make;
  }
  return nullptr;
}

SoundBank::Later Ready(std::shared_ptr<const AudioClip> clip) {
  std::promise<std::shared_ptr<const AudioClip>> promise;
  promise.set_value(std::move(clip));
  return promise.get_future().share();
}

}  // namespace

SoundBank::SoundBank() {
  for (const auto& [name, make] : kBuiltIns) {
    recipes_.emplace(std::string(name), make);
    builtIn_.emplace(name);
  }
  // Several seconds of sound: longer to make than a frame lasts.
  background_.emplace(kMusicLoop);
}

AudioClip SoundBank::MakeBuiltIn(std::string_view name) {
  AudioClip (*make)() = BuiltInRecipe(name);
  return make != nullptr ? make() : AudioClip();
}

std::vector<std::string_view> SoundBank::BuiltInNames() {
  std::vector<std::string_view> names;
  for (const auto& entry : kBuiltIns) names.push_back(entry.first);
  return names;
}

std::shared_ptr<const AudioClip> SoundBank::Get(std::string_view name) {
  if (auto it = made_.find(name); it != made_.end()) return it->second;
  auto recipe = recipes_.find(name);
  if (recipe == recipes_.end()) {
    if (warned_.insert(std::string(name)).second) Log::Warning("There is no sound called '{}'", name);
    return nullptr;
  }
  if (auto it = making_.find(name); it != making_.end()) {
    // Asked for now while a worker makes it: wait for that one rather than make it twice.
    std::shared_ptr<const AudioClip> clip = it->second.get();
    made_.emplace(recipe->first, clip);
    making_.erase(it);
    return clip;
  }
  if (builtIn_.contains(name)) {
    std::shared_ptr<const AudioClip> clip = SharedBuiltIn(recipe->first, BuiltInRecipe(name));
    made_.emplace(recipe->first, clip);
    return clip;
  }
  AudioClip clip = recipe->second();
  clip.SetName(recipe->first);
  auto shared = std::make_shared<const AudioClip>(std::move(clip));
  made_.emplace(recipe->first, shared);
  return shared;
}

SoundBank::Later SoundBank::GetLater(std::string_view name) {
  if (auto it = making_.find(name); it != making_.end()) return it->second;
  auto recipe = recipes_.find(name);
  if (made_.contains(name) || recipe == recipes_.end() || !background_.contains(name)) return Ready(Get(name));
  std::string clipName = recipe->first;
  Later later;
  if (builtIn_.contains(name)) {
    later = std::async(std::launch::async, SharedBuiltIn, clipName, BuiltInRecipe(name)).share();
  } else {
    later = std::async(std::launch::async, [make = recipe->second, clipName] {
              AudioClip clip = make();
              clip.SetName(clipName);
              return std::make_shared<const AudioClip>(std::move(clip));
            }).share();
  }
  making_.emplace(clipName, later);
  return later;
}

bool SoundBank::Has(std::string_view name) const { return recipes_.find(name) != recipes_.end(); }

std::vector<std::string> SoundBank::Names() const {
  std::vector<std::string> names;
  for (const auto& entry : recipes_) names.push_back(entry.first);
  return names;
}

void SoundBank::Add(std::string name, Recipe recipe, Making making) {
  if (auto it = made_.find(name); it != made_.end()) made_.erase(it);
  if (auto it = builtIn_.find(name); it != builtIn_.end()) builtIn_.erase(it);
  if (making == Making::InBackground) {
    background_.insert(name);
  } else {
    background_.erase(name);
  }
  // A clip of the old recipe still being made is left to finish; the next use makes the new one.
  making_.erase(name);
  warned_.erase(name);
  recipes_[std::move(name)] = std::move(recipe);
}

void SoundBank::Add(AudioClip clip) {
  std::string name = clip.Name();
  auto shared = std::make_shared<const AudioClip>(std::move(clip));
  Add(name, [shared] { return *shared; });
  made_[name] = shared;
}

}  // namespace engine
