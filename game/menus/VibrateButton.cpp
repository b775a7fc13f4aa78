/*
 * Passes the switch straight through to the stored vibration setting.
 */
#include "game/menus/VibrateButton.h"

#include "game/core/Settings.h"

bool VibrateButton::IsOn() const { return Settings::Vibrate(); }

void VibrateButton::SetIsOn(bool value) { Settings::SetVibrate(value); }
