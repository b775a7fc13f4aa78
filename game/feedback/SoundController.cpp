/*
 * Turns two saved switches into mutes on two audio sources and plays the clips it is given. A
 * setter saves its value first and then dispatches an event; OnChange, subscribed while the
 * component is enabled, reads both switches back from the store and ignores the event's value. The
 * play methods don't look at the switches, so muting alone silences a channel.
 */
#include "game/feedback/SoundController.h"

#include "engine/assets/Reflect.h"
#include "engine/loop/Application.h"
#include "engine/ui/Selectable.h"
#include "game/core/EventDispatcher.h"
#include "game/core/IPlayerPrefs.h"
#include "game/feedback/SoundManager.h"

bool SoundController::SfxEnable() { return IPlayerPrefs::GetBool(SFX_KEY, true); }

void SoundController::SetSfxEnable(bool value) {
  IPlayerPrefs::SetBool(SFX_KEY, value);
  EventDispatcher::Instance().Dispatch(EventKey::SFX_CHANGE, value);
}

bool SoundController::SoundEnable() { return IPlayerPrefs::GetBool(SOUND_KEY, true); }

void SoundController::SetSoundEnable(bool value) {
  IPlayerPrefs::SetBool(SOUND_KEY, value);
  EventDispatcher::Instance().Dispatch(EventKey::SOUND_CHANGE, value);
}

void SoundController::Reflect(engine::Reflector& r) {
  r.Field("music", music);
  r.Field("sfx", sfx);
}

// SingletonMono's Awake calls this only for the instance it keeps; a duplicate returns before
// reaching it.
void SoundController::OnAwake() { ApplySwitches(); }

void SoundController::Start() {
  // Before the first frame, once both channels are awake: the background music, once.
  if (SoundManager* sounds = SoundManager::Instance()) {
    // An empty list has no index to draw, so the music channel is then left as it is.
    if (!sounds->backgrounds.empty()) {
      PlayMusicClip(sounds->backgrounds[static_cast<std::size_t>(
                        app().random().Range(0, static_cast<int>(sounds->backgrounds.size())))],
                    0.5f);
    }
  }
}

void SoundController::OnEnable() {
  EventDispatcher::Instance().AddListener(EventKey::SFX_CHANGE, this, &SoundController::OnChange);
  EventDispatcher::Instance().AddListener(EventKey::SOUND_CHANGE, this, &SoundController::OnChange);
  // Every button and switch of the interface clicks through the effects channel.
  engine::Selectable::SetClickHook([](engine::Selectable&) {
    // The manager is looked up at each click, so the hook holds no pointer that could go stale.
    if (SoundManager* sounds = SoundManager::Instance()) sounds->PlaySoundButtonClick();
  });
}

// Undoes the three registrations of OnEnable; each removal names the same key, object and method
// as its AddListener call.
void SoundController::OnDisable() {
  EventDispatcher::Instance().RemoveListener(EventKey::SFX_CHANGE, this, &SoundController::OnChange);
  EventDispatcher::Instance().RemoveListener(EventKey::SOUND_CHANGE, this, &SoundController::OnChange);
  engine::Selectable::SetClickHook(nullptr);
}

void SoundController::OnChange(const std::any& /*data*/) { ApplySwitches(); }

void SoundController::ApplySwitches() {
  if (music) music->SetMute(!SoundEnable());
  if (sfx) sfx->SetMute(!SfxEnable());
}

void SoundController::PlaySFXClip(const std::string& audio, float vol) {
  if (sfx && !audio.empty()) sfx->PlayOneShot(audio, vol);
}

void SoundController::PlayMusicClip(const std::string& audio, float vol) {
  if (!music || audio.empty()) return;
  // The volume is set before Play so that the clip starts at its own level; it replaces a level
  // set earlier by SetMusicVolume.
  music->SetVolume(vol);
  music->SetClip(audio);
  music->Play();
}

void SoundController::SetMusicVolume(float volume) {
  if (music) music->SetVolume(volume);
}

void SoundController::SetSfxVolume(float volume) {
  if (sfx) sfx->SetVolume(volume);
}
