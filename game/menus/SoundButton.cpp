/*
 * Reads and sets the sound controller's SoundEnable flag, keeping no copy.
 */
#include "game/menus/SoundButton.h"

#include "game/feedback/SoundController.h"

bool SoundButton::IsOn() const { return SoundController::SoundEnable(); }

void SoundButton::SetIsOn(bool value) { SoundController::SetSoundEnable(value); }
