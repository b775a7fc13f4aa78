/*
 * Reads and sets the sound controller's effects flag, keeping no copy.
 */
#include "game/menus/MusicButton.h"

#include "game/feedback/SoundController.h"

bool MusicButton::IsOn() const { return SoundController::SfxEnable(); }

void MusicButton::SetIsOn(bool value) { SoundController::SetSfxEnable(value); }
