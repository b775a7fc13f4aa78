/*
 * Keeps a paddle skin's ownership and selection in the preferences, not in the object, which is
 * why the setters can be const.
 */
#include "game/core/JoystickData.h"

#include "game/core/EventDispatcher.h"
#include "game/core/IPlayerPrefs.h"

bool JoystickData::Unlocked() const { return IPlayerPrefs::GetBool(UNLOCKED_KEY(), false) || cost == 0; }

void JoystickData::SetUnlocked(bool value) const { IPlayerPrefs::SetBool(UNLOCKED_KEY(), value); }

bool JoystickData::Used() const { return IPlayerPrefs::GetString(USED_KEY(), "") == id; }

void JoystickData::Unlock() const {
  // Stored before the event goes out, so listeners already see the skin as unlocked.
  SetUnlocked(true);
  EventDispatcher::Instance().Dispatch(EventKey::UNLOCK_JOYSTICK);
  Use();
}

void JoystickData::Use() const {
  IPlayerPrefs::SetString(USED_KEY(), id);
  EventDispatcher::Instance().Dispatch(EventKey::USE_JOYSTICK);
}
