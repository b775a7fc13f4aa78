/*
 * Checks synthesised sound by measuring its samples: length, peak, silence at the edges, and pitch
 * counted from sign changes. The tests build up in layers, from tones, envelopes and noise to
 * mixing, finished clips and music loops, then 16-bit conversion and the bank that makes sounds by
 * name. The synthesis has to give the same result each time, so several tests compare whole sample
 * lists for exact equality.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/SoundBank.h"
#include "engine/audio/Synth.h"
#include "engine/log/Log.h"

namespace engine {
namespace {

constexpr float kMinus3Db = 0.70794578f;  // 10^(-3/20)

// Uses the synth's own conversion, so that positions in the tests round the same way as lengths in
// the code under test.
std::size_t At(double seconds) { return Synth::SampleCount(seconds); }

// Sign changes between `from` and `to` (sample indices): twice the frequency per second for
// any of our waves, which is how pitch is checked without an FFT.
int ZeroCrossings(const std::vector<float>& s, std::size_t from, std::size_t to) {
  int count = 0;
  // Starts one past `from` because each step looks back at the sample before. There is no bounds
  // check, so `to` must not exceed the size.
  for (std::size_t i = from + 1; i < to; ++i) {
    // Zero counts as positive, so silence has no crossings and a wave that touches zero from above
    // and returns adds none.
    if ((s[i - 1] < 0.0f) != (s[i] < 0.0f)) ++count;
  }
  return count;
}

// Stops at the end of the signal even if `to` lies beyond it, and gives 0 for an empty range.
float MaxAbs(const std::vector<float>& s, std::size_t from, std::size_t to) {
  float m = 0.0f;
  for (std::size_t i = from; i < to && i < s.size(); ++i) m = std::max(m, std::fabs(s[i]));
  return m;
}

struct WaveCase {
  const char* name;
  Wave wave;
  float hz;
};

// Failures name the case rather than dumping its bytes.
void PrintTo(const WaveCase& c, std::ostream* os) { *os << c.name; }

class SynthWaves : public ::testing::TestWithParam<WaveCase> {};

// Half a second at 44100 samples per second is 22050. The level may fall a little short of 0.8 but
// must not exceed it, apart from rounding.
TEST_P(SynthWaves, HasItsLengthLevelAndPitch) {
  const WaveCase& c = GetParam();
  Signal s = Synth::Tone({.wave = c.wave, .hz = c.hz, .seconds = 0.5f, .amplitude = 0.8f});
  ASSERT_EQ(s.size(), 22050u);
  EXPECT_LE(MaxAbs(s, 0, s.size()), 0.8f + 1e-5f);
  EXPECT_GE(MaxAbs(s, 0, s.size()), 0.7f);
  EXPECT_FLOAT_EQ(s[0], 0.0f) << "every wave starts at zero, so attacks start from silence";
  // Two crossings per cycle: 220 Hz for 0.5 s gives 220. The tolerance of 2 allows for cycles cut
  // at either end.
  int expected = static_cast<int>(std::lround(2.0 * c.hz * 0.5));
  EXPECT_NEAR(ZeroCrossings(s, 0, s.size()), expected, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Synth, SynthWaves,
    ::testing::Values(WaveCase{"Sine220", Wave::Sine, 220.0f}, WaveCase{"Sine1000", Wave::Sine, 1000.0f},
                      WaveCase{"Square440", Wave::Square, 440.0f}, WaveCase{"Square1500", Wave::Square, 1500.0f},
                      WaveCase{"Triangle440", Wave::Triangle, 440.0f}, WaveCase{"Saw330", Wave::Saw, 330.0f},
                      WaveCase{"Saw2000", Wave::Saw, 2000.0f}),
    [](const ::testing::TestParamInfo<WaveCase>& info) { return std::string(info.param.name); });

TEST(SynthTone, SlidesEvenlyInPitch) {
  // 200 Hz to 800 Hz over a second: halfway it must be at 400 Hz (the geometric middle), not
  // at 500 Hz as a straight-line slide would be.
  Signal s = Synth::Tone({.hz = 200.0f, .endHz = 800.0f, .seconds = 1.0f});
  // Around 400 Hz for 0.1 s gives 2 * 400 * 0.1 = 80 crossings; a straight-line slide would give
  // about 100 and fail.
  EXPECT_NEAR(ZeroCrossings(s, At(0.45), At(0.55)), 80, 3);
  // Guards the direction as well: about 43 crossings in the first tenth of a second against about
  // 149 in the last, a third of which is 49.
  EXPECT_LT(ZeroCrossings(s, 0, At(0.1)), ZeroCrossings(s, At(0.9), s.size()) / 3);
}

TEST(SynthTone, IsTheSameEveryTime) {
  ToneSettings t{.wave = Wave::Square, .hz = 300.0f, .endHz = 90.0f, .seconds = 0.2f, .duty = 0.3f};
  EXPECT_EQ(Synth::Tone(t), Synth::Tone(t));
}

TEST(SynthEnvelope, ShapesAttackDecaySustainRelease) {
  // A signal of ones turns into the envelope itself once shaped, so samples can be read as
  // envelope levels.
  Signal s(At(1.0), 1.0f);
  Synth::Shape(s, {.attack = 0.1f, .decay = 0.1f, .sustain = 0.5f, .release = 0.2f});
  EXPECT_EQ(s.front(), 0.0f);
  EXPECT_NEAR(s[At(0.05)], 0.5f, 0.01f);
  EXPECT_NEAR(s[At(0.1)], 1.0f, 0.01f);
  EXPECT_NEAR(s[At(0.3)], 0.5f, 1e-6f);
  EXPECT_NEAR(s[At(0.7)], 0.5f, 1e-6f);
  // Halfway through the release a straight line would be at 0.25. The expected 0.125 is 0.5 * 0.5
  // * 0.5, the sustain level times the square of the time left.
  EXPECT_NEAR(s[At(0.9)], 0.125f, 0.01f);
  EXPECT_EQ(s.back(), 0.0f);
  for (std::size_t i = At(0.8) + 1; i < s.size(); ++i) ASSERT_LE(s[i], s[i - 1]) << "the release never rises";
}

TEST(SynthEnvelope, ShrinksToFitAShortSound) {
  // 0.4 s of phases in 0.1 s: everything at a quarter, the attack peaking at 25 ms.
  Signal s(At(0.1), 1.0f);
  Synth::Shape(s, {.attack = 0.1f, .decay = 0.1f, .sustain = 0.5f, .release = 0.2f});
  // Finds the first of the largest samples, which is where the attack ends. The phases total 0.4
  // s, so each is scaled by 0.1 / 0.4 and the attack lasts 0.025 s.
  auto peak = std::max_element(s.begin(), s.end()) - s.begin();
  EXPECT_NEAR(static_cast<double>(peak), static_cast<double>(At(0.025)), 2.0);
  EXPECT_EQ(s.front(), 0.0f);
  EXPECT_EQ(s.back(), 0.0f);
}

TEST(SynthNoise, IsSeededAndFilterable) {
  NoiseSettings white{.seconds = 0.5f, .amplitude = 0.6f, .seed = 42};
  Signal a = Synth::Noise(white);
  EXPECT_EQ(a, Synth::Noise(white));
  NoiseSettings other = white;
  other.seed = 43;
  EXPECT_NE(a, Synth::Noise(other));
  // The peak reaches the requested amplitude, so noise is scaled to its level rather than left to
  // chance.
  EXPECT_NEAR(MaxAbs(a, 0, a.size()), 0.6f, 1e-5f);

  NoiseSettings dark = white;
  dark.lowPassHz = 200.0f;
  Signal low = Synth::Noise(dark);
  // Filtering takes energy out, yet the peak is still 0.6: the level is set after the filter.
  EXPECT_NEAR(MaxAbs(low, 0, low.size()), 0.6f, 1e-5f);
  // Low-passed noise changes sign far less often; it must have under a quarter of the crossings of
  // the unfiltered noise.
  EXPECT_LT(ZeroCrossings(low, 0, low.size()) * 4, ZeroCrossings(a, 0, a.size()));
}

TEST(SynthMix, ConcatenatesAndMixesAtAnOffset) {
  Signal a(100, 0.25f);
  Signal b(50, -0.5f);
  Signal joined = Synth::Concat({a, b});
  ASSERT_EQ(joined.size(), 150u);
  EXPECT_EQ(joined[99], 0.25f);
  EXPECT_EQ(joined[100], -0.5f);

  Signal into(100, 0.25f);
  // The offset is in seconds, so 80 samples are written as 80 over the sample rate. The mixed part
  // then runs from 80 to 180.
  Synth::MixInto(into, Signal(100, 1.0f), 80.0f / Synth::kSampleRate, 0.5f);
  ASSERT_EQ(into.size(), 180u) << "mixing past the end grows the signal";
  EXPECT_EQ(into[79], 0.25f);
  // 0.25 already there plus 1.0 at a gain of 0.5 makes 0.75; past the old end, only the 0.5
  // remains.
  EXPECT_EQ(into[80], 0.75f);
  EXPECT_EQ(into[150], 0.5f);

  // The gain applies to the second signal: 0.1 + 0.2 * 2 = 0.5 while both last, then 0.4 alone.
  // The result is as long as the longer one.
  Signal mixed = Synth::Mix(Signal(10, 0.1f), Signal(20, 0.2f), 2.0f);
  ASSERT_EQ(mixed.size(), 20u);
  EXPECT_FLOAT_EQ(mixed[0], 0.5f);
  EXPECT_FLOAT_EQ(mixed[15], 0.4f);
}

TEST(SynthFinish, FadesTheEdgesAndSetsThePeak) {
  Signal loud(At(0.2), 0.9f);
  AudioClip clip = Synth::Finish("block", loud);
  EXPECT_EQ(clip.Name(), "block");
  EXPECT_EQ(clip.Sample(0), 0.0f);
  EXPECT_EQ(clip.Sample(clip.FrameCount() - 1), 0.0f);
  EXPECT_NEAR(clip.Sample(At(0.002)), kMinus3Db * 0.5f, 0.01f) << "halfway up a 4 ms fade";
  EXPECT_NEAR(clip.Peak(), kMinus3Db, 1e-5f);

  Signal silent(100, 0.0f);
  // Silence has no peak to scale up to the target, so it has to stay as it is.
  Synth::Normalize(silent);
  EXPECT_EQ(MaxAbs(silent, 0, silent.size()), 0.0f);
}

TEST(SynthMusicLoop, LastsWholeBarsWithNotesRestsAndPan) {
  // One bar at 120 bpm: A4 for a beat, a rest, A4, a rest; all hard left.
  MusicLoopSettings loop{.bpm = 120.0f, .beatsPerBar = 4, .bars = 1};
  loop.parts.push_back(
      {.wave = Wave::Sine, .notes = {{69, 1.0f}, {kRest, 1.0f}}, .gain = 1.0f, .pan = -1.0f, .gate = 0.9f});
  AudioClip clip = Synth::MusicLoop("test", loop);
  ASSERT_EQ(clip.Channels(), 2);
  ASSERT_EQ(clip.FrameCount(), At(2.0));

  std::vector<float> left(clip.FrameCount());
  std::vector<float> right(clip.FrameCount());
  for (std::size_t f = 0; f < clip.FrameCount(); ++f) {
    left[f] = clip.Sample(f, 0);
    right[f] = clip.Sample(f, 1);
  }
  // The window keeps clear of the note's edges: with a gate of 0.9 it sounds for 0.45 s of its
  // beat. 440 Hz for 0.3 s gives 2 * 440 * 0.3 = 264 crossings.
  EXPECT_NEAR(ZeroCrossings(left, At(0.1), At(0.4)), 264, 3) << "440 Hz for 0.3 s";
  EXPECT_GT(MaxAbs(left, At(0.1), At(0.4)), 0.3f);
  // The rest covers 0.5 s to 1.0 s. Exactly zero is required, so no tail of the note may run into
  // it.
  EXPECT_EQ(MaxAbs(left, At(0.55), At(0.95)), 0.0f) << "the rest is silent";
  EXPECT_GT(MaxAbs(left, At(1.1), At(1.4)), 0.3f) << "the notes repeat to fill the bar";
  EXPECT_LT(MaxAbs(right, 0, right.size()), 1e-6f) << "panned hard left";
  EXPECT_EQ(left.front(), 0.0f);
  EXPECT_EQ(left.back(), 0.0f);
}

TEST(SynthMusicLoop, IsTheSameEveryTimeHatsIncluded) {
  MusicLoopSettings loop{.bpm = 140.0f, .bars = 1};
  loop.parts.push_back({.wave = Wave::Square, .notes = {{60, 0.5f}, {64, 0.5f}}, .lowPassHz = 2000.0f});
  loop.hats = {.gain = 0.3f, .perBeat = 4};
  AudioClip a = Synth::MusicLoop("a", loop);
  AudioClip b = Synth::MusicLoop("b", loop);
  // The names differ but the samples must match exactly, so the hats have to come out the same on
  // each run as well.
  EXPECT_EQ(a.Samples(), b.Samples());
  EXPECT_NEAR(a.Peak(), kMinus3Db, 1e-5f);
}

TEST(AudioClipFormat, ConvertsToAndFrom16Bit) {
  AudioClip mono("m", 1, {0.0f, 0.5f, 1.5f, -1.5f});
  // Values are limited to -1..1, scaled by 32767 and rounded: 0.5 gives 16383.5 and so 16384,
  // while 1.5 is held at 32767.
  EXPECT_EQ(mono.ToPcm16(1), (std::vector<int16_t>{0, 16384, 32767, -32767}));
  EXPECT_EQ(mono.ToPcm16(2), (std::vector<int16_t>{0, 0, 16384, 16384, 32767, 32767, -32767, -32767}));

  AudioClip stereo("s", 2, {1.0f, 0.0f, -0.5f, -0.5f, 0.25f});
  EXPECT_EQ(stereo.FrameCount(), 2u) << "a half frame is dropped";
  // Left and right are averaged: (1.0 + 0.0) / 2 = 0.5 gives 16384. The fifth sample has no
  // partner, so it is ignored.
  EXPECT_EQ(stereo.ToPcm16(1), (std::vector<int16_t>{16384, -16384}));

  std::vector<int16_t> pcm{-32768, 0, 16384};
  AudioClip back = AudioClip::FromPcm16("p", 1, pcm);
  // Reading divides by 32768, so the lowest 16-bit value becomes exactly -1. Writing scales by
  // 32767, so the two directions differ slightly.
  EXPECT_EQ(back.Samples(), (std::vector<float>{-1.0f, 0.0f, 0.5f}));
  EXPECT_DOUBLE_EQ(AudioClip("long", 1, std::vector<float>(44100)).Duration(), 1.0);

  LogCapture log;
  // Three channels are refused: the clip comes out empty and the error names it.
  AudioClip bad("bad", 3, {0.0f, 0.0f, 0.0f});
  EXPECT_TRUE(bad.Empty());
  EXPECT_EQ(log.Count(LogLevel::Error, "bad"), 1);
}

class SoundBankRecipes : public ::testing::TestWithParam<std::string_view> {};

TEST_P(SoundBankRecipes, ArePleasantAndRepeatable) {
  const std::string name(GetParam());
  AudioClip clip = SoundBank::MakeBuiltIn(name);
  ASSERT_FALSE(clip.Empty());
  EXPECT_EQ(clip.Name(), name);
  const bool music = name == SoundBank::kMusicLoop;
  EXPECT_GE(clip.Duration(), 0.02);
  EXPECT_LE(clip.Duration(), music ? 12.0 : 1.5) << "effects stay short";
  EXPECT_NEAR(clip.Peak(), kMinus3Db, 1e-4f) << "peaks at -3 dBFS";

  // A click is a sound that jumps out of silence: the first and last millisecond must be far
  // quieter than the loudest one.
  const std::size_t frames = clip.FrameCount();
  // About 44 samples, the length of each stretch compared below.
  const std::size_t ms = At(0.001);
  for (int ch = 0; ch < clip.Channels(); ++ch) {
    EXPECT_EQ(clip.Sample(0, ch), 0.0f);
    EXPECT_EQ(clip.Sample(frames - 1, ch), 0.0f);
    // Loudness over one millisecond from the given frame; a whole millisecond must be left in the
    // clip, as the loop's condition makes sure.
    auto rms = [&](std::size_t from) {
      double sum = 0.0;
      for (std::size_t f = from; f < from + ms; ++f) sum += clip.Sample(f, ch) * clip.Sample(f, ch);
      return std::sqrt(sum / static_cast<double>(ms));
    };
    double loudest = 0.0;
    for (std::size_t from = 0; from + ms <= frames; from += ms) loudest = std::max(loudest, rms(from));
    // A quarter of the loudest stretch is the limit at both ends. The single zero samples checked
    // above wouldn't rule out a steep jump right after them.
    EXPECT_LT(rms(0), 0.25 * loudest) << "channel " << ch;
    EXPECT_LT(rms(frames - ms), 0.25 * loudest) << "channel " << ch;
  }
  for (float s : clip.Samples()) ASSERT_TRUE(std::isfinite(s));
  EXPECT_EQ(clip.Samples(), SoundBank::MakeBuiltIn(name).Samples());
}

// The cases come from the bank's own list, so a newly built-in sound is tested without a change
// here. Each name becomes part of a test's name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(SoundBank, SoundBankRecipes, ::testing::ValuesIn(SoundBank::BuiltInNames()),
                         [](const ::testing::TestParamInfo<std::string_view>& info) {
                           return std::string(info.param);
                         });

TEST(SoundBank, TheWinStarsClimbInPitchOneClipEach) {
  // Each star of a win has its own clip, each higher than the last: counted over the first
  // pluck, before the next note of the sparkle comes in.
  std::vector<int> crossings;
  for (std::string_view name : {SoundBank::kStar1, SoundBank::kStar2, SoundBank::kStar3}) {
    AudioClip clip = SoundBank::MakeBuiltIn(name);
    // Makes sure the copy below stays inside the clip.
    ASSERT_GT(clip.FrameCount(), At(0.05)) << name;
    std::vector<float> first;
    for (std::size_t f = 0; f < At(0.05); ++f) first.push_back(clip.Sample(f, 0));
    crossings.push_back(ZeroCrossings(first, 0, first.size()));
  }
  // The windows are equally long, so more crossings mean a higher pitch.
  EXPECT_LT(crossings[0], crossings[1]);
  EXPECT_LT(crossings[1], crossings[2]);
}

TEST(SoundBank, MakesEachClipOnceAndKnowsItsNames) {
  SoundBank bank;
  for (std::string_view name :
       {SoundBank::kPuckHit, SoundBank::kWallHit, SoundBank::kGoal, SoundBank::kClick, SoundBank::kCoin,
        SoundBank::kStar, SoundBank::kWinJingle, SoundBank::kLoseJingle, SoundBank::kMusicLoop}) {
    EXPECT_TRUE(bank.Has(name)) << name;
  }
  auto first = bank.Get(SoundBank::kCoin);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(bank.Get(SoundBank::kCoin), first) << "kept, not made again";

  // The music is a whole number of bars: 4 bars of 4 beats at 112 bpm.
  auto music = bank.Get(SoundBank::kMusicLoop);
  EXPECT_EQ(music->Channels(), 2);
  // 16 beats at 60 / 112 s each last about 8.57 s, which is 378000 frames. A wrong length would
  // put the loop out of step with its beat.
  EXPECT_EQ(music->FrameCount(), At(16 * 60.0 / 112.0));

  LogCapture log;
  EXPECT_EQ(bank.Get("kazoo"), nullptr);
  EXPECT_EQ(bank.Get("kazoo"), nullptr);
  // Two requests but one warning: the bank remembers that it has already reported the name.
  EXPECT_EQ(log.Count(LogLevel::Warning, "kazoo"), 1);

  // A recipe under a name takes that name, and replacing it makes it again.
  bank.Add("beep", [] { return Synth::Finish("whatever", Synth::Tone({.seconds = 0.05f})); });
  auto beep = bank.Get("beep");
  ASSERT_NE(beep, nullptr);
  // The recipe called its clip "whatever", but the name it was added under wins.
  EXPECT_EQ(beep->Name(), "beep");
  bank.Add("beep", [] { return Synth::Finish("beep", Synth::Tone({.seconds = 0.1f})); });
  EXPECT_EQ(bank.Get("beep")->FrameCount(), At(0.1));
  // A finished clip can be added without a recipe and is filed under its own name.
  bank.Add(AudioClip("ready", 1, std::vector<float>(10, 0.1f)));
  EXPECT_EQ(bank.Get("ready")->FrameCount(), 10u);
}

// Every game of a process has its own bank; the built-in clips are made once for all of them,
// and a bank that replaces one keeps its own without touching the others.
TEST(SoundBank, BuiltInClipsAreMadeOncePerProcessAndAReplacedOneStaysInItsBank) {
  SoundBank a;
  SoundBank b;
  auto music = a.Get(SoundBank::kMusicLoop);
  ASSERT_NE(music, nullptr);
  // Compares pointers, not samples: both banks hand out the very same clip.
  EXPECT_EQ(b.Get(SoundBank::kMusicLoop), music);

  // Replaced after the built-in clip was already handed out, so b must let go of the shared one.
  b.Add(std::string(SoundBank::kMusicLoop), [] { return Synth::Finish("tune", Synth::Tone({.seconds = 0.1f})); });
  EXPECT_EQ(b.Get(SoundBank::kMusicLoop)->FrameCount(), At(0.1));
  EXPECT_EQ(a.Get(SoundBank::kMusicLoop), music);
  // A temporary bank is enough, because the shared pointer it returns keeps the clip alive.
  EXPECT_EQ(SoundBank().Get(SoundBank::kMusicLoop), music) << "a new bank still gets the built-in one";
}

}  // namespace
}  // namespace engine
