/*
 * Keeps executed commands in order, newest last, and takes them back from the end. Each command's
 * own status gates both directions.
 */
#include "game/rewards/CommandProcess.h"

#include <algorithm>

void CommandProcess::ExecuteCommand(std::shared_ptr<Command> cmd) {
  if (!cmd || hasCommandPrcessing()) return;
  // Listed before it runs, so a command that is still processing is found by the check above and
  // blocks the next one.
  commands.push_back(cmd);
  cmd->Execute({});
}

void CommandProcess::UndoCommand() {
  if (commands.empty() || commands.back()->status != Command::Status::complete) return;
  std::shared_ptr<Command> last = commands.back();
  // Only the command being taken back leaves the list, even if another was added meanwhile.
  last->Undo([this, last] {
    auto it = std::find(commands.rbegin(), commands.rend(), last);
    // A reverse iterator's base lies one element further on, so it is advanced first to make
    // base() name the match itself.
    if (it != commands.rend()) commands.erase(std::next(it).base());
  });
}

bool CommandProcess::hasCommandPrcessing() const {
  return std::any_of(commands.begin(), commands.end(),
                     [](const std::shared_ptr<Command>& c) { return c->status == Command::Status::processing; });
}
