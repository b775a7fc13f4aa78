/*
 * Tracks a quest's progress and level in the player's store, not in the object. Each setter reads
 * the whole record, changes one field and writes it back, so the other field survives. Levels
 * count from 1 while Info counts from 0, hence the level - 1 wherever Info is indexed.
 */
#include "game/rewards/QuestData.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "game/core/IPlayerPrefs.h"

namespace {
// The name becomes part of the store key, so renaming an entry cuts the quest off from its saved
// progress. A value with no name falls back to its number.
std::string NameOf(QuestName value) {
  for (const auto& [name, v] : engine::EnumNames<QuestName>::entries) {
    if (v == value) return std::string(name);
  }
  return std::to_string(static_cast<int>(value));
}
}  // namespace

std::string QuestData::Key() const { return "Achievement_" + NameOf(Name); }

::QuestProgress QuestData::QuestProgress() const {
  if (std::optional<::QuestProgress> stored = IPlayerPrefs::Get<::QuestProgress>(Key())) return *stored;
  ::QuestProgress fresh;
  Store(fresh);
  return fresh;
}

void QuestData::Store(::QuestProgress& record) const { IPlayerPrefs::Set(Key(), record); }

void QuestData::SetProgress(int32_t value) const {
  ::QuestProgress record = QuestProgress();
  record.Progress = value;
  Store(record);
}

void QuestData::SetLevel(int32_t value) const {
  ::QuestProgress record = QuestProgress();
  record.Level = value;
  Store(record);
}

// With three entries in Info, level 3 is the last to claim and level 4 means done.
bool QuestData::Done() const { return static_cast<int64_t>(Info.size()) < Level(); }

bool QuestData::CanClaim() const {
  if (Done()) return false;
  int32_t level = Level();
  // A level below 1 can only come from a damaged store; there is nothing to claim on it.
  if (level < 1) return false;
  return Progress() >= Info[static_cast<std::size_t>(level - 1)].Needed;
}

void QuestData::AddProgress(int32_t n) {
  if (Done()) return;
  int32_t progress = Progress();
  if (IsAdd) {
    // A long-lived counter stops at the top rather than wrapping negative.
    int64_t sum = int64_t{progress} + n;
    SetProgress(static_cast<int32_t>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                                         std::numeric_limits<int32_t>::max())));
  } else if (n > progress) {
    SetProgress(n);
  }
  // Listeners are told even when a best-of quest kept its old value, but not once the quest is
  // done.
  if (OnProgressChanged) OnProgressChanged();
}

void QuestData::ResetProgress() const {
  SetLevel(1);
  SetProgress(0);
}

// Progress is kept, so what was gathered counts towards the next level too.
void QuestData::UpLevel() const { SetLevel(Level() + 1); }

// Pays for the level now in the store, so it must run before UpLevel when a level is claimed.
void QuestData::GetReward(int32_t multi) const {
  if (Done()) return;
  int32_t level = Level();
  if (level < 1) return;
  for (const auto& reward : Info[static_cast<std::size_t>(level - 1)].RewardInfo) {
    if (reward) reward->GetReward(multi);
  }
}
