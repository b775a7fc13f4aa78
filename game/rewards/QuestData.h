#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/rewards/QuestInfo.h"
#include "game/rewards/QuestName.h"
#include "game/rewards/QuestProgress.h"

// A quest of several levels. Its progress and level live in the store under
// "Achievement_<name>", so they outlast the run; Info holds one entry per level.
class QuestData {
 public:
  virtual ~QuestData() = default;

  // A quest that counts something the game reports on its own hooks it here.
  virtual void UpdateProgress() {}

  std::string Key() const;
  // The stored record; a fresh one (progress 0, level 1) is stored at once when there is none.
  ::QuestProgress QuestProgress() const;
  int32_t Progress() const { return QuestProgress().Progress; }
  void SetProgress(int32_t value) const;
  int32_t Level() const { return QuestProgress().Level; }
  void SetLevel(int32_t value) const;

  // Every level claimed.
  bool Done() const;
  // The current level's need is met.
  bool CanClaim() const;
  // Adds to the progress of a counting quest, or raises a best-of quest to `n` when higher.
  void AddProgress(int32_t n);
  void ResetProgress() const;
  void UpLevel() const;
  // Pays every reward of the current level, `multi` times over.
  void GetReward(int32_t multi) const;

  std::string Icon;
  QuestName Name = QuestName::New_Adventure_Begins;
  // Counting (true) or best-of (false).
  bool IsAdd = false;
  std::vector<QuestInfo> Info;
  std::function<void()> OnProgressChanged;

 private:
  void Store(::QuestProgress& record) const;
};
