#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace engine {

// A sound in memory: interleaved samples in -1..1 at 44100 Hz, mono or stereo. The game makes
// all its sounds with Synth, so there is no file format to read.
class AudioClip {
 public:
  static constexpr int kSampleRate = 44100;

  AudioClip() = default;
  // `channels` is 1 or 2; anything else leaves the clip empty, with an error logged. A
  // trailing half frame of a stereo buffer is dropped.
  AudioClip(std::string name, int channels, std::vector<float> samples);
  static AudioClip FromPcm16(std::string name, int channels, std::span<const int16_t> samples);

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  int Channels() const { return channels_; }
  int SampleRate() const { return kSampleRate; }
  std::size_t FrameCount() const { return samples_.size() / static_cast<std::size_t>(channels_); }
  double Duration() const { return static_cast<double>(FrameCount()) / kSampleRate; }
  bool Empty() const { return samples_.empty(); }

  const std::vector<float>& Samples() const { return samples_; }
  float Sample(std::size_t frame, int channel = 0) const {
    return samples_[frame * static_cast<std::size_t>(channels_) + static_cast<std::size_t>(channel)];
  }
  // Largest absolute sample; 1.0 is full scale.
  float Peak() const;

  // Interleaved 16-bit with `outputChannels` (1 or 2) channels, clipped at full scale: mono
  // goes to both sides of a stereo output, stereo is averaged for a mono one.
  std::vector<int16_t> ToPcm16(int outputChannels) const;

 private:
  std::string name_;
  int channels_ = 1;
  std::vector<float> samples_;
};

}  // namespace engine
