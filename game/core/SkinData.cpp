/*
 * Keeps a skin's owned and worn facts in the player's store; Unlock saves ownership, announces it
 * and then calls Use.
 */
#include "game/core/SkinData.h"

#include "game/core/BallData.h"
#include "game/core/EventDispatcher.h"
#include "game/core/IPlayerPrefs.h"
#include "game/core/JoystickData.h"

template <class Kind>
bool SkinData<Kind>::Unlocked() const {
  return IPlayerPrefs::GetBool(UNLOCKED_KEY(), false) || cost == 0;
}

template <class Kind>
void SkinData<Kind>::SetUnlocked(bool value) const {
  IPlayerPrefs::SetBool(UNLOCKED_KEY(), value);
}

template <class Kind>
bool SkinData<Kind>::Used() const {
  return IPlayerPrefs::GetString(USED_KEY(), "") == id;
}

template <class Kind>
void SkinData<Kind>::Unlock() const {
  SetUnlocked(true);
  EventDispatcher::Instance().Dispatch(Kind::UNLOCK_EVENT);
  Use();
}

template <class Kind>
void SkinData<Kind>::Use() const {
  // A single id is stored per kind, so this write also takes off the skin worn before.
  IPlayerPrefs::SetString(USED_KEY(), id);
  EventDispatcher::Instance().Dispatch(Kind::USE_EVENT);
}

// The template bodies live in this source, so another kind of skin needs its own line here to
// link.
template struct SkinData<BallData>;
template struct SkinData<JoystickData>;
