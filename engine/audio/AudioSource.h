#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/object/Component.h"

namespace engine {

class ComponentRegistry;

// A sound that belongs to an object: the clip (a SoundBank name), its volume and whether it
// loops, authored in data.
//
//   { "type": "AudioSource", "clip": "music_loop", "volume": 0.6, "loop": true }
//
// Play restarts the source's own sound; PlayOneShot layers short sounds over each other and
// over it. Muting silences everything the source plays without stopping it, so unmuting picks
// up where the sound is. Disabling the source stops its sound.
class AudioSource final : public Component {
  ENGINE_COMPONENT(AudioSource)

 public:
  void Reflect(Reflector& r) override;
  void OnEnable() override;
  void OnDisable() override;

  void Play();
  // Stops the own sound and every one-shot.
  void Stop();
  // Whether the own sound (not a one-shot) is playing; a muted sound still is.
  bool IsPlaying() const;
  // `clip` at this source's volume times `volumeScale`, on a channel of its own.
  void PlayOneShot(std::string_view clip, float volumeScale = 1.0f);
  // One-shots of this source still sounding.
  int OneShotsPlaying() const;

  const std::string& Clip() const { return clip_; }
  // Takes effect at the next Play.
  void SetClip(std::string clip) { clip_ = std::move(clip); }
  float Volume() const { return volume_; }
  void SetVolume(float volume);
  bool Loop() const { return loop_; }
  // Takes effect at the next Play.
  void SetLoop(bool loop) { loop_ = loop; }
  bool Mute() const { return mute_; }
  void SetMute(bool mute);
  bool PlayOnAwake() const { return playOnAwake_; }
  void SetPlayOnAwake(bool play) { playOnAwake_ = play; }

 private:
  struct OneShot {
    VoiceId voice;
    float scale;
  };
  AudioSystem* System() const;
  float Level(float scale = 1.0f) const;
  void ApplyVolume();
  void Prune();

  std::string clip_;
  float volume_ = 1.0f;
  bool loop_ = false;
  bool mute_ = false;
  bool playOnAwake_ = true;

  VoiceId voice_ = 0;
  std::vector<OneShot> oneShots_;
};

// The audio folder's components that documents may name.
void RegisterAudioComponents(ComponentRegistry& registry);

}  // namespace engine
