/*
 * Hands out ids for sounds and ties each to a numbered device channel, index 0 for music and the
 * rest for effects. A request by name either starts its clip at once or leaves a future on the
 * channel, which OnFrameStart polls and starts when ready. A channel keeps its id after its sound
 * ends, so a voice is playing only while its channel is also busy. Volumes are stored as asked
 * for; master volume and muting are applied on the way to the device.
 */
#include "engine/audio/AudioSystem.h"

#include <algorithm>
#include <chrono>
#include <future>

#include "engine/log/Log.h"
#include "engine/loop/Application.h"

namespace engine {

namespace {
constexpr int kChannelCount = 1 + AudioSystem::kEffectChannels;
}  // namespace

AudioSystem& AudioSystem::Of(Application& app) {
  AudioSystem* audio = app.GetSystem<AudioSystem>();
  if (audio == nullptr) audio = &app.AddSystem(std::make_unique<AudioSystem>(app));
  return *audio;
}

AudioSystem::AudioSystem(Application& app, std::unique_ptr<AudioDevice> device) : app_(app) { Open(std::move(device)); }

AudioSystem::AudioSystem(Application& app)
    : AudioSystem(app, app.backend().IsHeadless() ? std::unique_ptr<AudioDevice>(std::make_unique<SilentAudioDevice>())
                                                  : std::make_unique<MixerAudioDevice>()) {}

// Members are destroyed in reverse order of declaration, so left to itself bank_ would go before
// device_.
AudioSystem::~AudioSystem() {
  // The device goes first: a mixer still playing must not read buffers being freed.
  device_.reset();
}

void AudioSystem::Open(std::unique_ptr<AudioDevice> device) {
  std::string error;
  if (device == nullptr || !device->Open(kChannelCount, error)) {
    // The only warning: after this the game simply runs without sound.
    if (device != nullptr) Log::Warning("Sound could not start ({}); the game will play silently", error);
    device = std::make_unique<SilentAudioDevice>();
    device->Open(kChannelCount, error);
  }
  device_ = std::move(device);
  channels_.assign(kChannelCount, Channel{});
  Sync();
}

void AudioSystem::Sync() { device_->Advance(app_.time().unscaledTime); }

void AudioSystem::OnFrameStart(Application& app) {
  Sync();
  StartWhatIsMade();
  // Finished clips are looked for on every call, but focus events are handled once per frame
  // count, so a second call in the same frame does not apply them again.
  if (app.time().frameCount == lastFrame_) return;
  lastFrame_ = app.time().frameCount;
  for (const AppEvent& e : app.FrameEvents()) {
    if (e.type == AppEventType::FocusLost) device_->SetPaused(true);
    if (e.type == AppEventType::FocusGained) device_->SetPaused(false);
  }
}

float AudioSystem::Effective(float volume) const { return muted_ ? 0.0f : std::clamp(volume, 0.0f, 1.0f) * master_; }

int AudioSystem::FreeEffectChannel() const {
  int oldest = -1;
  int oldestLooping = -1;
  for (int c = kMusicChannel + 1; c < kChannelCount; ++c) {
    const Channel& ch = channels_[static_cast<std::size_t>(c)];
    if (!Busy(c)) return c;
    // Loops and one-shots are tracked apart, each by its lowest start number. With a loop started
    // 4th and one-shots 7th and 9th, the 7th gives way although the loop is older.
    int& pick = ch.loop ? oldestLooping : oldest;
    if (pick < 0 || ch.started < channels_[static_cast<std::size_t>(pick)].started) pick = c;
  }
  // Everything busy: a one-shot near its end is missed least; a loop only when nothing else.
  return oldest >= 0 ? oldest : oldestLooping;
}

int AudioSystem::ChannelOf(VoiceId voice) const {
  // Idle channels hold voice 0, so without this check the id for no sound would match the first of
  // them.
  if (voice == 0) return -1;
  for (std::size_t c = 0; c < channels_.size(); ++c) {
    if (channels_[c].voice == voice) return static_cast<int>(c);
  }
  return -1;
}

VoiceId AudioSystem::StartOn(int channel, const std::shared_ptr<const AudioClip>& clip, float volume, bool loop) {
  if (clip == nullptr || clip->Empty() || channel < 0) return 0;
  Sync();
  Channel& ch = channels_[static_cast<std::size_t>(channel)];
  // Replacing the whole entry retires the old id and drops any clip still pending for it, which
  // could otherwise start later over this one. Ids count up from 1, so a stale id does not reach
  // the new sound.
  ch = Channel{nextVoice_++, clip->Name(), std::clamp(volume, 0.0f, 1.0f), loop, ++starts_, {}};
  device_->Start(channel, clip, Effective(ch.volume), loop);
  return ch.voice;
}

bool AudioSystem::Busy(int channel) const {
  const Channel& ch = channels_[static_cast<std::size_t>(channel)];
  // A pending clip counts as busy though the device has nothing to play yet; otherwise another
  // effect could take the channel before it starts.
  return ch.voice != 0 && (ch.making.valid() || device_->IsPlaying(channel));
}

VoiceId AudioSystem::StartByName(int channel, std::string_view name, float volume, bool loop) {
  if (channel < 0) return 0;
  if (device_->IsSilent()) return StartOn(channel, ClipFor(name, loop), volume, loop);
  SoundBank::Later later = bank_.GetLater(name);
  if (later.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
    return StartOn(channel, later.get(), volume, loop);
  }
  // Heard a moment late rather than holding up the frame it was asked in.
  Sync();
  // Start would replace the old sound, but that call comes only once the clip is ready. Until then
  // the old sound would go on under the new id.
  if (channels_[static_cast<std::size_t>(channel)].voice != 0) device_->Stop(channel);
  Channel& ch = channels_[static_cast<std::size_t>(channel)];
  ch = Channel{nextVoice_++, std::string(name), std::clamp(volume, 0.0f, 1.0f), loop, ++starts_, std::move(later)};
  return ch.voice;
}

void AudioSystem::StartWhatIsMade() {
  for (int c = 0; c < kChannelCount; ++c) {
    Channel& ch = channels_[static_cast<std::size_t>(c)];
    if (!ch.making.valid() || ch.making.wait_for(std::chrono::seconds(0)) != std::future_status::ready) continue;
    std::shared_ptr<const AudioClip> clip = ch.making.get();
    // Cleared so the next frame does not start the clip again, and so Busy goes by the device from
    // here on.
    ch.making = {};
    if (clip == nullptr || clip->Empty()) {
      ch = Channel{};
      continue;
    }
    // The level is worked out now, not when the sound was asked for, so volume and mute changes
    // made during the wait count.
    device_->Start(c, clip, Effective(ch.volume), ch.loop);
  }
}

std::shared_ptr<const AudioClip> AudioSystem::ClipFor(std::string_view name, bool loop) {
  // A silent run never hears a loop and a loop never ends, so its name is all the recorder
  // needs; the music loop alone takes longer to make than a whole headless match.
  if (!loop || !device_->IsSilent() || !bank_.Has(name)) return bank_.Get(name);
  auto it = silentLoops_.find(name);
  if (it == silentLoops_.end()) {
    it = silentLoops_.emplace(std::string(name), std::make_shared<const AudioClip>(std::string(name), 1, std::vector<float>{0.0f})).first;
  }
  return it->second;
}

VoiceId AudioSystem::Play(std::string_view clip, float volume, bool loop) {
  if (!bank_.Has(clip)) return Play(bank_.Get(clip), volume, loop);  // warns once
  // Choosing a channel asks the device what is still playing. On a stale clock the silent device
  // could report a finished clip as busy, and a live sound might be cut off instead.
  Sync();
  return StartByName(FreeEffectChannel(), clip, volume, loop);
}

VoiceId AudioSystem::Play(const std::shared_ptr<const AudioClip>& clip, float volume, bool loop) {
  if (clip == nullptr || clip->Empty()) return 0;
  Sync();
  return StartOn(FreeEffectChannel(), clip, volume, loop);
}

VoiceId AudioSystem::PlayMusic(std::string_view clip, float volume) {
  if (!bank_.Has(clip)) {
    bank_.Get(clip);  // warns once
    return 0;
  }
  return StartByName(kMusicChannel, clip, volume, true);
}

void AudioSystem::StopMusic() {
  Sync();
  device_->Stop(kMusicChannel);
  // Also drops music still being made, which would otherwise start at a later frame.
  channels_[kMusicChannel] = Channel{};
}

void AudioSystem::Stop(VoiceId voice) {
  int c = ChannelOf(voice);
  // A voice pushed off its channel is no longer found, so stopping it cannot cut off the sound
  // that took its place.
  if (c < 0) return;
  Sync();
  device_->Stop(c);
  channels_[static_cast<std::size_t>(c)] = Channel{};
}

void AudioSystem::StopAll() {
  Sync();
  for (int c = 0; c < kChannelCount; ++c) {
    if (channels_[static_cast<std::size_t>(c)].voice != 0) device_->Stop(c);
    channels_[static_cast<std::size_t>(c)] = Channel{};
  }
}

void AudioSystem::SetVolume(VoiceId voice, float volume) {
  int c = ChannelOf(voice);
  if (c < 0) return;
  Sync();
  Channel& ch = channels_[static_cast<std::size_t>(c)];
  // The entry keeps the volume before master and muting: 0.5 under a master of 0.8 reaches the
  // device as 0.4, or 0 when muted, yet 0.5 stays stored.
  ch.volume = std::clamp(volume, 0.0f, 1.0f);
  device_->SetVolume(c, Effective(ch.volume));
}

bool AudioSystem::IsPlaying(VoiceId voice) const {
  int c = ChannelOf(voice);
  return c >= 0 && Busy(c);
}

float AudioSystem::Volume(VoiceId voice) const {
  int c = ChannelOf(voice);
  return c >= 0 && Busy(c) ? channels_[static_cast<std::size_t>(c)].volume : 0.0f;
}

void AudioSystem::ApplyVolumes() {
  Sync();
  for (int c = 0; c < kChannelCount; ++c) {
    const Channel& ch = channels_[static_cast<std::size_t>(c)];
    // Worked out from the stored volumes each time, so lowering the master and raising it again,
    // or muting and unmuting, brings back the same levels.
    if (ch.voice != 0) device_->SetVolume(c, Effective(ch.volume));
  }
}

void AudioSystem::SetMasterVolume(float volume) {
  master_ = std::clamp(volume, 0.0f, 1.0f);
  ApplyVolumes();
}

void AudioSystem::SetMuted(bool muted) {
  muted_ = muted;
  ApplyVolumes();
}

}  // namespace engine
