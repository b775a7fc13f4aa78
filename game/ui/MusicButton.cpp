/*
 * The toggle keeps no state: it reads and writes SoundController's sfx setting.
 */
#include "game/ui/MusicButton.h"

#include "game/ui/SoundController.h"

bool MusicButton::IsOn() const { return SoundController::SfxEnable(); }

void MusicButton::SetIsOn(bool value) { SoundController::SetSfxEnable(value); }
