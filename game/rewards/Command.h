#pragma once

#include <functional>
#include <memory>

#include "game/rewards/IAction.h"

// A step the player can take back, such as opening a reward. Execute and Undo may finish later
// (after an animation); they call `complete`, when given, once they have.
class Command {
 public:
  enum class Status { complete = 0, processing = 1 };
  using Complete = std::function<void()>;

  virtual ~Command() = default;
  virtual void Execute(Complete complete) = 0;
  virtual void Undo(Complete complete) = 0;

  std::shared_ptr<IAction> action;
  Status status = Status::complete;
};
