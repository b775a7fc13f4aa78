/*
 * Turns a component's authored settings into voices of the shared AudioSystem, keeping one id for
 * its own sound and a list of ids for layered one-shots. Playing creates the system on demand,
 * while stopping, querying and changing volume only look it up and accept that it may be absent.
 * Ids can outlive their sounds, so the list is pruned before it grows or gets new volumes.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Reflect.h"
#include "engine/loop/Application.h"

namespace engine {

void AudioSource::Reflect(Reflector& r) {
  r.Field("clip", clip_);
  r.Field("volume", volume_);
  r.Field("loop", loop_);
  r.Field("mute", mute_);
  r.Field("playOnAwake", playOnAwake_);
}

void AudioSource::OnEnable() {
  if (playOnAwake_ && !clip_.empty()) Play();
}

void AudioSource::OnDisable() { Stop(); }

AudioSystem* AudioSource::System() const { return app().GetSystem<AudioSystem>(); }

// Only the source's volume is clamped here. A scale above 1 can push the result past 1, so the
// one-shot callers cap it: volume 0.6 with scale 2 gives 1.2, which is played at 1.
float AudioSource::Level(float scale) const { return mute_ ? 0.0f : std::clamp(volume_, 0.0f, 1.0f) * scale; }

void AudioSource::Play() {
  AudioSystem& audio = AudioSystem::Of(app());
  // Without this a restart would leave the old voice sounding with no id to reach it. Before the
  // first play voice_ is 0, which Stop ignores.
  audio.Stop(voice_);
  voice_ = clip_.empty() ? 0 : audio.Play(clip_, Level(), loop_);
}

void AudioSource::Stop() {
  // Nothing was ever played when there is no sound system yet; closing scenes must not make one.
  AudioSystem* audio = System();
  if (audio != nullptr) {
    audio->Stop(voice_);
    for (const OneShot& s : oneShots_) audio->Stop(s.voice);
  }
  voice_ = 0;
  oneShots_.clear();
}

bool AudioSource::IsPlaying() const {
  AudioSystem* audio = System();
  return audio != nullptr && audio->IsPlaying(voice_);
}

void AudioSource::Prune() {
  AudioSystem* audio = System();
  std::erase_if(oneShots_, [audio](const OneShot& s) { return audio == nullptr || !audio->IsPlaying(s.voice); });
}

void AudioSource::PlayOneShot(std::string_view clip, float volumeScale) {
  AudioSystem& audio = AudioSystem::Of(app());
  Prune();
  float scale = std::max(0.0f, volumeScale);
  VoiceId voice = audio.Play(clip, std::min(1.0f, Level(scale)));
  // The scale is kept apart from volume and mute so that ApplyVolume can work out the level again
  // later.
  if (voice != 0) oneShots_.push_back({voice, scale});
}

int AudioSource::OneShotsPlaying() const {
  AudioSystem* audio = System();
  if (audio == nullptr) return 0;
  return static_cast<int>(std::count_if(oneShots_.begin(), oneShots_.end(),
                                        [audio](const OneShot& s) { return audio->IsPlaying(s.voice); }));
}

void AudioSource::ApplyVolume() {
  AudioSystem* audio = System();
  if (audio == nullptr) return;
  audio->SetVolume(voice_, Level());
  Prune();
  for (const OneShot& s : oneShots_) audio->SetVolume(s.voice, std::min(1.0f, Level(s.scale)));
}

void AudioSource::SetVolume(float volume) {
  volume_ = std::clamp(volume, 0.0f, 1.0f);
  ApplyVolume();
}

void AudioSource::SetMute(bool mute) {
  mute_ = mute;
  ApplyVolume();
}

void RegisterAudioComponents(ComponentRegistry& registry) { registry.Register<AudioSource>(); }

}  // namespace engine
