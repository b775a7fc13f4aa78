/*
 * Keeps the unlocked flag and the id of the puck skin in use in the player preferences. A skin
 * with cost 0 counts as unlocked without a stored flag. Values are written before their event is
 * dispatched, so listeners already read the new state.
 */
#include "game/core/BallData.h"

#include "game/core/EventDispatcher.h"
#include "game/core/IPlayerPrefs.h"

bool BallData::Unlocked() const { return IPlayerPrefs::GetBool(UNLOCKED_KEY(), false) || cost == 0; }

void BallData::SetUnlocked(bool value) const { IPlayerPrefs::SetBool(UNLOCKED_KEY(), value); }

bool BallData::Used() const { return IPlayerPrefs::GetString(USED_KEY(), "") == id; }

void BallData::Unlock() const {
  SetUnlocked(true);
  EventDispatcher::Instance().Dispatch(EventKey::UNLOCK_BALL);
  Use();
}

void BallData::Use() const {
  IPlayerPrefs::SetString(USED_KEY(), id);
  EventDispatcher::Instance().Dispatch(EventKey::USE_BALL);
}
