#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace engine {

// Mono samples at AudioClip::kSampleRate, the working material of every recipe.
using Signal = std::vector<float>;

enum class Wave { Sine, Square, Triangle, Saw };

// A tone that may slide in pitch: it starts at `hz` and glides (evenly in pitch, as the ear
// hears it) to `endHz` by the end.
struct ToneSettings {
  Wave wave = Wave::Sine;
  float hz = 440.0f;
  float endHz = 0.0f;  // 0: no slide
  float seconds = 0.1f;
  float amplitude = 1.0f;
  float duty = 0.5f;  // share of each cycle a square wave spends high
};

// Noise from a seeded generator, optionally filtered; its peak is scaled to `amplitude` after
// filtering so recipes can mix it at a known level.
struct NoiseSettings {
  float seconds = 0.1f;
  float amplitude = 1.0f;
  uint32_t seed = 1;
  float lowPassHz = 0.0f;   // 0: none
  float highPassHz = 0.0f;  // 0: none
};

// Attack, decay and release in seconds, sustain as a level 0..1. Applied across a whole
// signal: the release ends on its last sample. When the three phases do not fit they shrink
// in proportion.
struct Envelope {
  float attack = 0.005f;
  float decay = 0.05f;
  float sustain = 0.7f;
  float release = 0.05f;
};

// One note of a music part; a negative `midi` is a rest.
struct Note {
  int midi = -1;
  float beats = 1.0f;
  float velocity = 1.0f;
};
inline constexpr int kRest = -1;

// An instrument line of a loop. Its notes repeat until the loop is full; each note sounds for
// `gate` of its length and fades inside it, so notes never smear into the next bar's start.
struct MusicPart {
  Wave wave = Wave::Triangle;
  std::vector<Note> notes{};
  float gain = 0.5f;
  float pan = 0.0f;  // -1 left .. 1 right
  float gate = 0.85f;
  float lowPassHz = 0.0f;
  Envelope envelope{0.004f, 0.08f, 0.6f, 0.04f};
};

// Soft closed hats: short high-passed noise ticks, `perBeat` to a beat, the off-beats quieter.
struct HatSettings {
  float gain = 0.0f;  // 0: no hats
  int perBeat = 2;
  float seconds = 0.035f;
  float highPassHz = 6000.0f;
  uint32_t seed = 11;
};

struct MusicLoopSettings {
  float bpm = 110.0f;
  int beatsPerBar = 4;
  int bars = 4;
  std::vector<MusicPart> parts{};
  HatSettings hats{};
};

// The game's synthesiser: plain functions over Signals, deterministic to the bit for the same
// settings (noise included), so a sound is the same on every run and every machine.
class Synth {
 public:
  static constexpr int kSampleRate = AudioClip::kSampleRate;

  static std::size_t SampleCount(double seconds);
  static float MidiToHz(int midi);

  static Signal Silence(float seconds);
  static Signal Tone(const ToneSettings& tone);
  static Signal Noise(const NoiseSettings& noise);

  static void Shape(Signal& signal, const Envelope& envelope);
  static void LowPass(Signal& signal, float hz);
  static void HighPass(Signal& signal, float hz);
  static void Gain(Signal& signal, float gain);
  // Adds `add` into `into` from `atSeconds` on, growing `into` when `add` runs past its end.
  static void MixInto(Signal& into, const Signal& add, float atSeconds = 0.0f, float gain = 1.0f);
  static Signal Mix(const Signal& a, const Signal& b, float gainB = 1.0f);
  static void Append(Signal& into, const Signal& more);
  static Signal Concat(const std::vector<Signal>& parts);

  // Linear ramps from and to silence over `ms` at each end: a sound that starts or stops on
  // a non-zero sample clicks.
  static void FadeEdges(Signal& signal, float ms = 4.0f);
  // Scales the largest sample to `peakDb` below full scale (a silent signal stays silent).
  static void Normalize(Signal& signal, float peakDb = -3.0f);
  static float PeakDb(const Signal& signal);

  // What every finished sound gets: faded edges and a peak at `peakDb`.
  static AudioClip Finish(std::string name, Signal mono, float peakDb = -3.0f);
  static AudioClip FinishStereo(std::string name, Signal left, Signal right, float peakDb = -3.0f);

  // A stereo loop exactly bars x beatsPerBar beats long, so it repeats in time.
  static AudioClip MusicLoop(std::string name, const MusicLoopSettings& settings, float peakDb = -3.0f);
};

}  // namespace engine
