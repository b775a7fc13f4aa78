/*
 * The toggle keeps no state: it reads and writes SoundController's sound setting.
 */
#include "game/ui/SoundButton.h"

#include "game/ui/SoundController.h"

bool SoundButton::IsOn() const { return SoundController::SoundEnable(); }

void SoundButton::SetIsOn(bool value) { SoundController::SetSoundEnable(value); }
