#pragma once

#include <any>
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/object/Ref.h"
#include "game/core/SingletonBind.h"

// The music channel and the effects channel, each switched on or off by a saved setting.
class SoundController : public SingletonBind<SoundController> {
  ENGINE_COMPONENT(SoundController)

 public:
  static inline const std::string SFX_KEY = "sfxmode";
  static inline const std::string SOUND_KEY = "soundmode";

  static bool SfxEnable();
  // Saved, then announced with EventKey::SFX_CHANGE.
  static void SetSfxEnable(bool value);
  static bool SoundEnable();
  // Saved, then announced with EventKey::SOUND_CHANGE.
  static void SetSoundEnable(bool value);

  void Reflect(engine::Reflector& r) override;
  void OnAwake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

  void OnChange(const std::any& data);
  void PlaySFXClip(const std::string& audio, float vol);
  void PlayMusicClip(const std::string& audio, float vol);
  void SetMusicVolume(float volume);
  void SetSfxVolume(float volume);

  engine::Ref<engine::AudioSource> music;
  engine::Ref<engine::AudioSource> sfx;

 private:
  void ApplySwitches();
};
