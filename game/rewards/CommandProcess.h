#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "game/core/Singleton.h"
#include "game/rewards/Command.h"

// The running game's list of commands, oldest first. One command runs at a time: a new one is
// refused while any is still processing, and only a finished last one can be taken back.
class CommandProcess : public Singleton<CommandProcess> {
 public:
  void ExecuteCommand(std::shared_ptr<Command> cmd);
  void UndoCommand();
  bool hasCommandPrcessing() const;
  std::size_t CommandCount() const { return commands.size(); }

  std::vector<std::shared_ptr<Command>> commands;

 private:
  friend class Singleton<CommandProcess>;
  CommandProcess() = default;
};
