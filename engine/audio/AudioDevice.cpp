/*
 * Plays clips on numbered channels through two interchangeable devices. The silent one makes no
 * sound: it logs what it was asked to do and counts down each clip's length as Advance is given
 * the time. The other drives SDL_mixer, converting a clip to 16-bit stereo on its first start and
 * reusing that afterwards. Both need Open before a channel can be used, and both ignore channel
 * numbers out of range.
 */
#include "engine/audio/AudioDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "engine/log/QuietStderr.h"

namespace engine {

// --- Silent -----------------------------------------------------------------------------------

bool SilentAudioDevice::Open(int channels, std::string& /*error*/) {
  // Replaces any earlier channels with idle ones; a negative count is treated as zero.
  channels_.assign(static_cast<std::size_t>(std::max(channels, 0)), Channel{});
  return true;
}

void SilentAudioDevice::Note(AudioRecord::Kind kind, int channel, const std::string& clip, float volume, bool loop) {
  records_.push_back({kind, clip, channel, volume, loop, now_});
}

// Takes over the channel even if it is busy, without a Stop record for the clip it replaces. An
// empty clip is still recorded as a Play, but the channel does not count as playing.
void SilentAudioDevice::Start(int channel, const std::shared_ptr<const AudioClip>& clip, float volume, bool loop) {
  if (!Valid(channel) || clip == nullptr) return;
  Channel& c = channels_[static_cast<std::size_t>(channel)];
  c = Channel{clip->Name(), clip->Duration(), volume, loop, !clip->Empty()};
  Note(AudioRecord::Kind::Play, channel, c.clip, volume, loop);
}

void SilentAudioDevice::Stop(int channel) {
  if (!Valid(channel)) return;
  Channel& c = channels_[static_cast<std::size_t>(channel)];
  if (!c.playing) return;
  c.playing = false;
  Note(AudioRecord::Kind::Stop, channel, c.clip, c.volume, c.loop);
}

void SilentAudioDevice::SetVolume(int channel, float volume) {
  if (!Valid(channel)) return;
  Channel& c = channels_[static_cast<std::size_t>(channel)];
  // Repeating the current volume adds no record, so calling this every frame does not fill the
  // log.
  if (!c.playing || c.volume == volume) return;
  c.volume = volume;
  Note(AudioRecord::Kind::Volume, channel, c.clip, volume, c.loop);
}

bool SilentAudioDevice::IsPlaying(int channel) const {
  return Valid(channel) && channels_[static_cast<std::size_t>(channel)].playing;
}

void SilentAudioDevice::SetPaused(bool paused) {
  if (paused == paused_) return;
  paused_ = paused;
  // Pausing concerns the whole device, so the record carries channel -1 and no clip.
  Note(paused ? AudioRecord::Kind::Pause : AudioRecord::Kind::Resume, -1, {}, 0.0f, false);
}

// The first call only sets the starting time. If that is 10.0 and a 0.5 s clip then starts,
// Advance(10.3) leaves 0.2 s and Advance(10.6) ends it. A clip that runs out this way leaves no
// Stop record.
void SilentAudioDevice::Advance(double now) {
  if (!started_) {
    started_ = true;
    now_ = now;
    return;
  }
  double elapsed = now - now_;
  // Moved forward even while paused, so the paused time is not taken off the clips after resuming.
  now_ = now;
  if (elapsed <= 0.0 || paused_) return;
  for (Channel& c : channels_) {
    if (!c.playing || c.loop) continue;
    c.remaining -= elapsed;
    if (c.remaining <= 0.0) c.playing = false;
  }
}

std::vector<AudioRecord> SilentAudioDevice::Plays() const {
  std::vector<AudioRecord> plays;
  std::copy_if(records_.begin(), records_.end(), std::back_inserter(plays),
               [](const AudioRecord& r) { return r.kind == AudioRecord::Kind::Play; });
  return plays;
}

// --- SDL_mixer --------------------------------------------------------------------------------

namespace {
bool gMixerOpen = false;  // SDL_mixer has one output per process
}  // namespace

// The order matters: playback halts before the chunks it reads from are freed, and the chunks go
// before the sample buffers they point into. A device that did not open returns early and leaves
// the process-wide flag to its holder.
MixerAudioDevice::~MixerAudioDevice() {
  if (!open_) return;
  Mix_HaltChannel(-1);
  for (auto& c : chunks_) Mix_FreeChunk(c->chunk);
  chunks_.clear();
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  gMixerOpen = false;
}

// Each failure undoes the steps that succeeded before it, so a failed Open leaves nothing held and
// can be tried again.
bool MixerAudioDevice::Open(int channels, std::string& error) {
  if (open_) return true;
  if (gMixerOpen) {
    error = "another part of the game already holds the sound output";
    return false;
  }
  // The sound libraries' own probing goes unsaid: the caller logs `error`, one line.
  QuietStderr quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return false;
  }
  // No format changes allowed: SDL converts for the card, so our buffers can stay 44100 Hz
  // stereo 16-bit whatever the hardware wants.
  if (Mix_OpenAudioDevice(AudioClip::kSampleRate, AUDIO_S16SYS, 2, 1024, nullptr, 0) != 0) {
    error = Mix_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  int frequency = 0;
  Uint16 format = 0;
  int outputs = 0;
  if (Mix_QuerySpec(&frequency, &format, &outputs) == 0 || frequency != AudioClip::kSampleRate ||
      format != AUDIO_S16SYS || outputs != 2) {
    error = "the sound output did not accept 44100 Hz stereo";
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  // Keeps the count the mixer reports, which is the limit the other methods check against.
  channels_ = Mix_AllocateChannels(channels);
  open_ = true;
  gMixerOpen = true;
  return true;
}

// Looks for a conversion of this same clip object, by pointer and not by name. Each entry shares
// ownership of its clip, so the address cannot be reused by another clip while the entry exists.
// Entries stay until the device is destroyed.
MixerAudioDevice::Converted* MixerAudioDevice::ChunkFor(const std::shared_ptr<const AudioClip>& clip) {
  for (auto& c : chunks_) {
    if (c->clip == clip) return c.get();
  }
  auto converted = std::make_unique<Converted>();
  converted->clip = clip;
  converted->pcm = clip->ToPcm16(2);
  // The chunk refers to `pcm` without copying it, so that buffer must not be resized or freed
  // while the chunk is in use.
  converted->chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(converted->pcm.data()),
                                       static_cast<Uint32>(converted->pcm.size() * sizeof(int16_t)));
  if (converted->chunk == nullptr) return nullptr;
  chunks_.push_back(std::move(converted));
  return chunks_.back().get();
}

void MixerAudioDevice::Start(int channel, const std::shared_ptr<const AudioClip>& clip, float volume, bool loop) {
  if (!open_ || clip == nullptr || clip->Empty() || channel < 0 || channel >= channels_) return;
  Converted* c = ChunkFor(clip);
  if (c == nullptr) return;
  // Set before playback starts, so the first samples already have the right level.
  SetVolume(channel, volume);
  // The last argument counts repeats: -1 loops without end, 0 plays once.
  Mix_PlayChannel(channel, c->chunk, loop ? -1 : 0);
}

void MixerAudioDevice::Stop(int channel) {
  if (open_ && channel >= 0 && channel < channels_) Mix_HaltChannel(channel);
}

void MixerAudioDevice::SetVolume(int channel, float volume) {
  if (!open_ || channel < 0 || channel >= channels_) return;
  // Scales 0..1 to the mixer's whole-number range, where MIX_MAX_VOLUME is 128: 0.5 becomes 64,
  // and anything above 1 becomes 128.
  Mix_Volume(channel, static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
}

bool MixerAudioDevice::IsPlaying(int channel) const {
  return open_ && channel >= 0 && channel < channels_ && Mix_Playing(channel) != 0;
}

void MixerAudioDevice::SetPaused(bool paused) {
  if (!open_) return;
  if (paused) {
    // Channel -1 addresses all channels at once.
    Mix_Pause(-1);
  } else {
    Mix_Resume(-1);
  }
}

}  // namespace engine
