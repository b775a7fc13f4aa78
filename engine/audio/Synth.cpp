/*
 * Generates raw waves and noise as float samples, reshapes and mixes them, and packs the result
 * into an AudioClip. Tone and Noise create a Signal; the envelope, filter, gain and fade steps
 * rewrite it in place; the Finish functions come last because they set the final level. MusicLoop
 * runs that whole chain itself, once per note and hat tick, adding into two fixed-length channels.
 * Oscillator phase, filter memory and noise state are local to a call, so nothing carries over
 * from one sound to the next.
 */
#include "engine/audio/Synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Smooths the jump of a square or saw wave over a sample either side, which keeps the high
// notes from ringing with aliased overtones. `t` is the phase 0..1, `dt` the phase step.
double Blep(double t, double dt) {
  // Just after the jump the correction climbs from -1 to 0; in the step just before it, from 0 to
  // 1. At phase 0 a square is 1 - 1 = 0, the middle of its rise.
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

double WaveAt(Wave wave, double phase, double dt, double duty) {
  switch (wave) {
    case Wave::Sine:
      return std::sin(kTwoPi * phase);
    case Wave::Square: {
      double v = phase < duty ? 1.0 : -1.0;
      v += Blep(phase, dt);
      // The downward edge sits at `duty`, so its phase is measured from there and wrapped: duty
      // 0.25 and phase 0.1 give 0.85. Its correction is subtracted because this jump goes down.
      double falling = phase - duty;
      if (falling < 0.0) falling += 1.0;
      v -= Blep(falling, dt);
      return v;
    }
    case Wave::Triangle:
      // Starts at zero and rising, like the sine, so the attack begins from silence.
      if (phase < 0.25) return 4.0 * phase;
      if (phase < 0.75) return 2.0 - 4.0 * phase;
      return 4.0 * phase - 4.0;
    case Wave::Saw: {
      // Shifted half a cycle so it too starts at zero.
      double p = phase + 0.5;
      if (p >= 1.0) p -= 1.0;
      return 2.0 * p - 1.0 - Blep(p, dt);
    }
  }
  return 0.0;
}

// xorshift32: tiny, and the same numbers everywhere, unlike the standard distributions.
class NoiseSource {
 public:
  // A zero state would stay zero through every shift and xor, so seed 0 is swapped for a non-zero
  // one.
  explicit NoiseSource(uint32_t seed) : state_(seed == 0 ? 0x9E3779B9u : seed) {}
  float Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // The top 24 bits fit a float exactly; dividing by 2^23 gives 0 up to just under 2, so the
    // result lies in [-1, 1).
    return static_cast<float>(state_ >> 8) / static_cast<float>(1u << 23) - 1.0f;
  }

 private:
  uint32_t state_;
};

// The share of the gap to the input that a filter closes per sample: near 0 for a low cutoff,
// nearing 1 for a high one.
float OnePoleCoefficient(float hz) {
  return static_cast<float>(1.0 - std::exp(-kTwoPi * static_cast<double>(hz) / Synth::kSampleRate));
}

float Peak(const Signal& s) {
  float peak = 0.0f;
  for (float v : s) peak = std::max(peak, std::fabs(v));
  return peak;
}

}  // namespace

std::size_t Synth::SampleCount(double seconds) {
  // Written as a negation so that NaN gives zero samples too, as negative lengths do.
  if (!(seconds > 0.0)) return 0;
  return static_cast<std::size_t>(std::llround(seconds * kSampleRate));
}

float Synth::MidiToHz(int midi) { return 440.0f * std::pow(2.0f, static_cast<float>(midi - 69) / 12.0f); }

Signal Synth::Silence(float seconds) { return Signal(SampleCount(seconds), 0.0f); }

Signal Synth::Tone(const ToneSettings& tone) {
  const std::size_t n = SampleCount(tone.seconds);
  Signal out(n);
  // A pitch that is not positive gives silence of the full length, so whatever is appended after
  // it keeps its timing.
  if (n == 0 || !(tone.hz > 0.0f)) return Signal(n, 0.0f);
  const double start = tone.hz;
  const double end = tone.endHz > 0.0f ? tone.endHz : tone.hz;
  const double ratio = end / start;
  const double duty = std::clamp(static_cast<double>(tone.duty), 0.05, 0.95);
  double phase = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    double t = n > 1 ? static_cast<double>(i) / static_cast<double>(n - 1) : 0.0;
    // Equal time steps multiply the pitch equally: 440 to 880 Hz passes about 622 Hz halfway.
    double hz = ratio == 1.0 ? start : start * std::pow(ratio, t);
    // At most half a cycle per sample, the highest pitch the rate can hold. It also means one
    // subtraction is enough to wrap the phase.
    double dt = std::min(hz / kSampleRate, 0.5);
    out[i] = static_cast<float>(tone.amplitude * WaveAt(tone.wave, phase, dt, duty));
    // Phase is accumulated rather than computed from the index, so a changing pitch never makes
    // the wave jump.
    phase += dt;
    if (phase >= 1.0) phase -= 1.0;
  }
  return out;
}

Signal Synth::Noise(const NoiseSettings& noise) {
  Signal out(SampleCount(noise.seconds));
  NoiseSource source(noise.seed);
  for (float& v : out) v = source.Next();
  if (noise.highPassHz > 0.0f) HighPass(out, noise.highPassHz);
  if (noise.lowPassHz > 0.0f) LowPass(out, noise.lowPassHz);
  float peak = Peak(out);
  if (peak > 0.0f) Gain(out, noise.amplitude / peak);
  return out;
}

void Synth::Shape(Signal& signal, const Envelope& envelope) {
  const double n = static_cast<double>(signal.size());
  if (signal.empty()) return;
  double a = std::max(0.0, static_cast<double>(envelope.attack)) * kSampleRate;
  double d = std::max(0.0, static_cast<double>(envelope.decay)) * kSampleRate;
  double r = std::max(0.0, static_cast<double>(envelope.release)) * kSampleRate;
  // With 100 samples and phases of 50, 100 and 50, k is 0.5 and they become 25, 50 and 25, so the
  // release starts just where the decay ends.
  if (a + d + r > n) {
    double k = n / (a + d + r);
    a *= k;
    d *= k;
    r *= k;
  }
  const double s = std::clamp(static_cast<double>(envelope.sustain), 0.0, 1.0);
  const double releaseStart = n - r;
  for (std::size_t i = 0; i < signal.size(); ++i) {
    double x = static_cast<double>(i);
    double level;
    // A zero-length attack or decay never enters its branch, so neither division meets a zero.
    if (x < a) {
      level = x / a;
    } else if (x < a + d) {
      // Quadratic fall: quick at first, settling into the sustain, as struck things sound.
      double u = 1.0 - (x - a) / d;
      level = s + (1.0 - s) * u * u;
    } else {
      level = s;
    }
    if (x >= releaseStart && r > 0.0) {
      // Down to exactly zero on the last sample.
      double span = std::max(1.0, n - 1.0 - releaseStart);
      double u = std::clamp(1.0 - (x - releaseStart) / span, 0.0, 1.0);
      level *= u * u;
    }
    signal[i] = static_cast<float>(signal[i] * level);
  }
}

void Synth::LowPass(Signal& signal, float hz) {
  if (!(hz > 0.0f)) return;
  const float k = OnePoleCoefficient(hz);
  float y = 0.0f;
  for (float& v : signal) {
    // The output follows the input with a lag, starting from silence on each call; filtering a
    // sound in pieces would restart it at every join.
    y += k * (v - y);
    v = y;
  }
}

void Synth::HighPass(Signal& signal, float hz) {
  if (!(hz > 0.0f)) return;
  const float k = OnePoleCoefficient(hz);
  float low = 0.0f;
  for (float& v : signal) {
    low += k * (v - low);
    v -= low;
  }
}

void Synth::Gain(Signal& signal, float gain) {
  for (float& v : signal) v *= gain;
}

void Synth::MixInto(Signal& into, const Signal& add, float atSeconds, float gain) {
  const std::size_t offset = SampleCount(atSeconds);
  if (into.size() < offset + add.size()) into.resize(offset + add.size(), 0.0f);
  for (std::size_t i = 0; i < add.size(); ++i) into[offset + i] += gain * add[i];
}

Signal Synth::Mix(const Signal& a, const Signal& b, float gainB) {
  Signal out = a;
  MixInto(out, b, 0.0f, gainB);
  return out;
}

void Synth::Append(Signal& into, const Signal& more) { into.insert(into.end(), more.begin(), more.end()); }

Signal Synth::Concat(const std::vector<Signal>& parts) {
  Signal out;
  for (const Signal& p : parts) Append(out, p);
  return out;
}

void Synth::FadeEdges(Signal& signal, float ms) {
  const std::size_t n = signal.size();
  if (n == 0) return;
  // Capped at half the signal so the two ramps never overlap. Even the one-sample minimum sets the
  // first and last samples to zero.
  std::size_t fade = std::min(SampleCount(ms / 1000.0), n / 2);
  if (fade < 1) fade = 1;
  for (std::size_t i = 0; i < fade && i < n; ++i) {
    float g = static_cast<float>(i) / static_cast<float>(fade);
    signal[i] *= g;
    signal[n - 1 - i] *= g;
  }
}

void Synth::Normalize(Signal& signal, float peakDb) {
  float peak = Peak(signal);
  if (peak <= 1e-9f) return;
  // Decibels to linear: -6 dB is about 0.5, so a peak of 0.25 gets a gain of about 2.
  Gain(signal, std::pow(10.0f, peakDb / 20.0f) / peak);
}

float Synth::PeakDb(const Signal& signal) {
  float peak = Peak(signal);
  return peak > 0.0f ? 20.0f * std::log10(peak) : -INFINITY;
}

AudioClip Synth::Finish(std::string name, Signal mono, float peakDb) {
  // Fading first matters: it can lower the peak, and the level must be set from what remains.
  FadeEdges(mono);
  Normalize(mono, peakDb);
  return AudioClip(std::move(name), 1, std::move(mono));
}

AudioClip Synth::FinishStereo(std::string name, Signal left, Signal right, float peakDb) {
  const std::size_t n = std::max(left.size(), right.size());
  left.resize(n, 0.0f);
  right.resize(n, 0.0f);
  FadeEdges(left);
  FadeEdges(right);
  // One gain for both sides, so the stereo picture stays as mixed.
  float peak = std::max(Peak(left), Peak(right));
  float gain = peak > 1e-9f ? std::pow(10.0f, peakDb / 20.0f) / peak : 1.0f;
  Signal interleaved(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    interleaved[2 * i] = left[i] * gain;
    interleaved[2 * i + 1] = right[i] * gain;
  }
  return AudioClip(std::move(name), 2, std::move(interleaved));
}

AudioClip Synth::MusicLoop(std::string name, const MusicLoopSettings& settings, float peakDb) {
  const double bpm = settings.bpm > 1.0f ? settings.bpm : 110.0;
  const double beatSeconds = 60.0 / bpm;
  const double totalBeats = static_cast<double>(std::max(1, settings.beatsPerBar) * std::max(1, settings.bars));
  // At 120 bpm, 4 bars of 4 beats are 16 beats of 0.5 s, so 8 seconds.
  const std::size_t length = SampleCount(totalBeats * beatSeconds);
  Signal left(length, 0.0f);
  Signal right(length, 0.0f);

  // Unlike MixInto, this drops whatever runs past the end, so the loop's length stays fixed. Each
  // offset is rounded from its beat position, so rounding errors do not add up.
  auto place = [&](const Signal& sound, double atBeat, float gainLeft, float gainRight) {
    const std::size_t offset = SampleCount(atBeat * beatSeconds);
    for (std::size_t i = 0; i < sound.size() && offset + i < length; ++i) {
      left[offset + i] += gainLeft * sound[i];
      right[offset + i] += gainRight * sound[i];
    }
  };

  for (const MusicPart& part : settings.parts) {
    double sum = 0.0;
    for (const Note& n : part.notes) sum += std::max(0.0f, n.beats);
    // The loop below ends only when `beat` advances, so a part needs at least one note of positive
    // length.
    if (part.notes.empty() || sum <= 0.0) continue;
    // Equal-power pan: the middle is as loud as either side.
    const double angle = (std::clamp(static_cast<double>(part.pan), -1.0, 1.0) + 1.0) * std::numbers::pi / 4.0;
    const float gainLeft = static_cast<float>(std::cos(angle)) * part.gain;
    const float gainRight = static_cast<float>(std::sin(angle)) * part.gain;
    double beat = 0.0;
    for (std::size_t i = 0; beat < totalBeats; i = (i + 1) % part.notes.size()) {
      const Note& note = part.notes[i];
      const double beats = std::max(0.0f, note.beats);
      // Takes no time and makes no sound; the index still moves on to the next note.
      if (beats <= 0.0) continue;
      if (note.midi >= 0) {
        // Cut at the loop's end, and shaped after the cut so the tail still fades out.
        double sounding = std::min(beats * std::clamp(static_cast<double>(part.gate), 0.05, 1.0), totalBeats - beat);
        Signal tone = Tone({.wave = part.wave,
                            .hz = MidiToHz(note.midi),
                            .seconds = static_cast<float>(sounding * beatSeconds),
                            .amplitude = note.velocity});
        // Filtered before shaping, so the filter's lag cannot blur the envelope's fade-out.
        if (part.lowPassHz > 0.0f) LowPass(tone, part.lowPassHz);
        Shape(tone, part.envelope);
        place(tone, beat, gainLeft, gainRight);
      }
      // Rests advance too, and by the full length rather than the gated one, which keeps the parts
      // in step.
      beat += beats;
    }
  }

  const HatSettings& hats = settings.hats;
  if (hats.gain > 0.0f && hats.perBeat > 0) {
    const int ticks = static_cast<int>(totalBeats) * hats.perBeat;
    for (int t = 0; t < ticks; ++t) {
      // A new seed per tick: identical ticks sound like a machine gun.
      Signal tick = Noise({.seconds = hats.seconds,
                           .amplitude = 1.0f,
                           .seed = hats.seed + static_cast<uint32_t>(t) * 7919u,
                           .highPassHz = hats.highPassHz});
      Shape(tick, {.attack = 0.001f, .decay = hats.seconds * 0.6f, .sustain = 0.15f, .release = hats.seconds * 0.3f});
      float level = hats.gain * (t % hats.perBeat == 0 ? 1.0f : 0.6f);
      // Slightly right of centre, where a drummer's hats sit.
      place(tick, static_cast<double>(t) / hats.perBeat, level * 0.8f, level);
    }
  }
  // The edge fades leave both ends of the loop at zero, so the repeat joins without a click.
  return FinishStereo(std::move(name), std::move(left), std::move(right), peakDb);
}

}  // namespace engine
