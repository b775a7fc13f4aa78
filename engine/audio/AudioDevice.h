#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"

struct Mix_Chunk;

namespace engine {

// Where sound goes. The AudioSystem decides which channel plays what; a device only starts,
// stops and sets the volume of numbered channels.
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;

  // Prepares `channels` channels. False, with the reason in `error`, when sound cannot start
  // here (no sound card, no driver): the system then plays silently.
  virtual bool Open(int channels, std::string& error) = 0;
  virtual bool IsSilent() const = 0;
  // Replaces whatever the channel was playing. `volume` is final, 0..1.
  virtual void Start(int channel, const std::shared_ptr<const AudioClip>& clip, float volume, bool loop) = 0;
  virtual void Stop(int channel) = 0;
  virtual void SetVolume(int channel, float volume) = 0;
  virtual bool IsPlaying(int channel) const = 0;
  // Every channel at once, while the game is in the background.
  virtual void SetPaused(bool paused) = 0;
  // The application's unscaled clock, once a frame and before each change.
  virtual void Advance(double /*now*/) {}
};

// What a silent run did with its sound, in order.
struct AudioRecord {
  enum class Kind { Play, Stop, Volume, Pause, Resume };
  Kind kind = Kind::Play;
  std::string clip;  // empty for Pause and Resume
  int channel = -1;
  float volume = 0.0f;
  bool loop = false;
  double time = 0.0;  // the application's unscaled seconds
};

// No output at all: it keeps a log of what would have played, and runs each clip's length on
// the application's clock so "is it still playing" answers as a speaker would.
class SilentAudioDevice final : public AudioDevice {
 public:
  bool Open(int channels, std::string& error) override;
  bool IsSilent() const override { return true; }
  void Start(int channel, const std::shared_ptr<const AudioClip>& clip, float volume, bool loop) override;
  void Stop(int channel) override;
  void SetVolume(int channel, float volume) override;
  bool IsPlaying(int channel) const override;
  void SetPaused(bool paused) override;
  void Advance(double now) override;

  const std::vector<AudioRecord>& Records() const { return records_; }
  // Only the Play records, the question most tests ask.
  std::vector<AudioRecord> Plays() const;
  void ClearRecords() { records_.clear(); }

 private:
  struct Channel {
    std::string clip;
    double remaining = 0.0;
    float volume = 0.0f;
    bool loop = false;
    bool playing = false;
  };
  bool Valid(int channel) const { return channel >= 0 && channel < static_cast<int>(channels_.size()); }
  void Note(AudioRecord::Kind kind, int channel, const std::string& clip, float volume, bool loop);

  std::vector<Channel> channels_;
  std::vector<AudioRecord> records_;
  double now_ = 0.0;
  bool started_ = false;
  bool paused_ = false;
};

// Real output through SDL_mixer: 44100 Hz stereo 16-bit, one mixer channel per channel.
// Only one can be open in a process (the mixer is global); a second one fails to open.
class MixerAudioDevice final : public AudioDevice {
 public:
  MixerAudioDevice() = default;
  ~MixerAudioDevice() override;
  MixerAudioDevice(const MixerAudioDevice&) = delete;
  MixerAudioDevice& operator=(const MixerAudioDevice&) = delete;

  bool Open(int channels, std::string& error) override;
  bool IsSilent() const override { return false; }
  void Start(int channel, const std::shared_ptr<const AudioClip>& clip, float volume, bool loop) override;
  void Stop(int channel) override;
  void SetVolume(int channel, float volume) override;
  bool IsPlaying(int channel) const override;
  void SetPaused(bool paused) override;

 private:
  struct Converted {
    std::shared_ptr<const AudioClip> clip;  // keeps the pointer used as the key alive
    std::vector<int16_t> pcm;               // the chunk points into this; it must outlive it
    Mix_Chunk* chunk = nullptr;
  };
  Converted* ChunkFor(const std::shared_ptr<const AudioClip>& clip);

  bool open_ = false;
  int channels_ = 0;
  std::vector<std::unique_ptr<Converted>> chunks_;
};

}  // namespace engine
