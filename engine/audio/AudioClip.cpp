/*
 * Holds a sound as float samples and converts to and from 16-bit PCM. Construction settles the
 * channel count and trims to whole frames, which the frame arithmetic in the conversions relies
 * on.
 */
#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cmath>

#include "engine/log/Log.h"

namespace engine {

AudioClip::AudioClip(std::string name, int channels, std::vector<float> samples) : name_(std::move(name)) {
  if (channels != 1 && channels != 2) {
    Log::Error("Sound '{}' has {} channels; only mono and stereo play", name_, channels);
    // `channels_` keeps its default of 1, so FrameCount still has a valid divisor and gives 0.
    return;
  }
  channels_ = channels;
  samples_ = std::move(samples);
  // Five stereo samples become four, or two whole frames.
  samples_.resize(samples_.size() - samples_.size() % static_cast<std::size_t>(channels_));
}

AudioClip AudioClip::FromPcm16(std::string name, int channels, std::span<const int16_t> samples) {
  std::vector<float> floats(samples.size());
  // 32768 so that the most negative value is exactly -1.
  std::transform(samples.begin(), samples.end(), floats.begin(),
                 [](int16_t s) { return static_cast<float>(s) / 32768.0f; });
  return AudioClip(std::move(name), channels, std::move(floats));
}

float AudioClip::Peak() const {
  float peak = 0.0f;
  for (float s : samples_) peak = std::max(peak, std::fabs(s));
  return peak;
}

namespace {
int16_t ToShort(float s) {
  float scaled = std::clamp(s, -1.0f, 1.0f) * 32767.0f;
  return static_cast<int16_t>(std::lround(scaled));
}
}  // namespace

std::vector<int16_t> AudioClip::ToPcm16(int outputChannels) const {
  std::vector<int16_t> out;
  const std::size_t frames = FrameCount();
  if (outputChannels == channels_) {
    out.reserve(samples_.size());
    for (float s : samples_) out.push_back(ToShort(s));
  } else if (outputChannels == 2) {
    out.reserve(frames * 2);
    for (float s : samples_) {
      out.push_back(ToShort(s));
      out.push_back(ToShort(s));
    }
  } else if (outputChannels == 1) {
    out.reserve(frames);
    // Reached only for stereo clips, since mono to mono took the first branch; hence two samples
    // per frame.
    for (std::size_t f = 0; f < frames; ++f) out.push_back(ToShort(0.5f * (samples_[2 * f] + samples_[2 * f + 1])));
  } else {
    Log::Error("Sound '{}' cannot be converted to {} channels", name_, outputChannels);
  }
  return out;
}

}  // namespace engine
