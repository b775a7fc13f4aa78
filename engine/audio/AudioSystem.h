#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/SoundBank.h"
#include "engine/loop/FrameSystem.h"

namespace engine {

class Application;

// One sound started by the AudioSystem, to stop or change later. 0 is no sound; an id whose
// sound ended (or was pushed off its channel) is simply not playing any more.
using VoiceId = uint64_t;

// The application's sound: a music channel and a handful of effect channels over a device.
// Windowed runs play through SDL_mixer; headless runs, and machines where sound cannot start
// (warned once), use the silent recorder so tests can see what would have played.
//
//   AudioSystem::Of(app()).Play(SoundBank::kGoal);
//
// Effects take a free channel; when all are busy the oldest non-looping one gives way. Sound
// pauses while the game is in the background.
class AudioSystem final : public FrameSystem {
 public:
  static constexpr int kMusicChannel = 0;
  static constexpr int kEffectChannels = 15;

  // The application's sound, added on first use (from start-up or component code, as Input).
  static AudioSystem& Of(Application& app);

  // Sound through `device`, or the silent recorder when it is null or fails to open.
  AudioSystem(Application& app, std::unique_ptr<AudioDevice> device);
  // SDL_mixer in a window, the recorder headless.
  explicit AudioSystem(Application& app);
  ~AudioSystem() override;
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  void OnFrameStart(Application& app) override;

  SoundBank& Sounds() { return bank_; }
  bool IsSilent() const { return device_->IsSilent(); }
  // The log of a silent run; nullptr when sound really plays.
  const SilentAudioDevice* Recorder() const { return dynamic_cast<const SilentAudioDevice*>(device_.get()); }

  // An effect from the bank by name; 0 when the name is unknown.
  VoiceId Play(std::string_view clip, float volume = 1.0f, bool loop = false);
  VoiceId Play(const std::shared_ptr<const AudioClip>& clip, float volume = 1.0f, bool loop = false);
  // Loops on the music channel, replacing the music that was there.
  VoiceId PlayMusic(std::string_view clip, float volume = 1.0f);
  void StopMusic();

  void Stop(VoiceId voice);
  void StopAll();
  void SetVolume(VoiceId voice, float volume);
  bool IsPlaying(VoiceId voice) const;
  // The volume asked for (before master volume and muting); 0 for a voice no longer playing.
  float Volume(VoiceId voice) const;

  // The player's settings, over every channel.
  void SetMasterVolume(float volume);
  float MasterVolume() const { return master_; }
  void SetMuted(bool muted);
  bool Muted() const { return muted_; }

 private:
  struct Channel {
    VoiceId voice = 0;
    std::string clip;
    float volume = 0.0f;
    bool loop = false;
    uint64_t started = 0;  // order of starting, for giving way
    // A clip still being made on a worker: the voice counts as playing and the device starts
    // it at the first frame after it is ready.
    SoundBank::Later making;
  };

  void Open(std::unique_ptr<AudioDevice> device);
  std::shared_ptr<const AudioClip> ClipFor(std::string_view name, bool loop);
  void Sync();
  int FreeEffectChannel() const;
  int ChannelOf(VoiceId voice) const;
  VoiceId StartOn(int channel, const std::shared_ptr<const AudioClip>& clip, float volume, bool loop);
  // Plays a clip from the bank by name on `channel`, at once or as soon as it is made.
  VoiceId StartByName(int channel, std::string_view name, float volume, bool loop);
  void StartWhatIsMade();
  bool Busy(int channel) const;
  float Effective(float volume) const;
  void ApplyVolumes();

  Application& app_;
  std::unique_ptr<AudioDevice> device_;
  SoundBank bank_;
  std::map<std::string, std::shared_ptr<const AudioClip>, std::less<>> silentLoops_;
  std::vector<Channel> channels_;
  uint64_t nextVoice_ = 1;
  uint64_t starts_ = 0;
  float master_ = 1.0f;
  bool muted_ = false;
  int64_t lastFrame_ = -1;
};

}  // namespace engine
