/*
 * Checks that a CommandProcess runs one command at a time and takes back only the last one, once
 * it has finished. SlowCommand keeps the completion callback it is given and calls it in Finish(),
 * so a test can hold a command in the processing state, try the next call and then let it end.
 */
#include <gtest/gtest.h>

#include <memory>

#include "game/rewards/CommandProcess.h"
#include "support/GameTestSupport.h"

namespace {

class CountedAction : public IAction {
 public:
  void Run() override { ++runs; }
  int runs = 0;
};

// A command that finishes when the test says, as one waiting on an animation would.
class SlowCommand : public Command {
 public:
  SlowCommand() { action = std::make_shared<CountedAction>(); }
  void Execute(Complete complete) override {
    status = Status::processing;
    action->Run();
    pending_ = std::move(complete);
  }
  void Undo(Complete complete) override {
    ++undos;
    status = Status::processing;
    pending_ = std::move(complete);
  }
  void Finish() {
    status = Status::complete;
    // The callback is moved out before it is called, so a new pending_ stored during the call is
    // not lost. The status is set first, so the callback already finds the command complete.
    if (Complete done = std::move(pending_)) done();
  }
  int Runs() const { return static_cast<CountedAction&>(*action).runs; }
  int undos = 0;

 private:
  Complete pending_;
};

class Commands : public ::testing::Test {
 protected:
  // Declared before process, since members are built in this order and Instance() needs the
  // running game.
  gametest::GameApp g;  // the list belongs to this running game
  CommandProcess& process = CommandProcess::Instance();
  std::shared_ptr<SlowCommand> first = std::make_shared<SlowCommand>();
  std::shared_ptr<SlowCommand> second = std::make_shared<SlowCommand>();
};

TEST_F(Commands, OneRunsAtATime) {
  process.ExecuteCommand(first);
  EXPECT_EQ(first->Runs(), 1);
  EXPECT_EQ(process.CommandCount(), 1u);
  EXPECT_TRUE(process.hasCommandPrcessing());

  process.ExecuteCommand(second);
  EXPECT_EQ(second->Runs(), 0);
  // A refused command is not queued: the count stays 1, and second has to be handed in again after
  // first ends.
  EXPECT_EQ(process.CommandCount(), 1u);

  first->Finish();
  EXPECT_FALSE(process.hasCommandPrcessing());
  process.ExecuteCommand(second);
  EXPECT_EQ(second->Runs(), 1);
  ASSERT_EQ(process.CommandCount(), 2u);
  EXPECT_EQ(process.commands[0], first);
  EXPECT_EQ(process.commands[1], second);
}

TEST_F(Commands, OnlyAFinishedLastCommandIsTakenBack) {
  process.UndoCommand();  // nothing to take back
  process.ExecuteCommand(first);
  process.UndoCommand();
  EXPECT_EQ(first->undos, 0);
  EXPECT_EQ(process.CommandCount(), 1u);

  first->Finish();
  process.UndoCommand();
  EXPECT_EQ(first->undos, 1);
  EXPECT_EQ(process.CommandCount(), 1u) << "it stays listed until the undo is over";
  process.UndoCommand();
  EXPECT_EQ(first->undos, 1) << "an undo under way is not started again";
  first->Finish();
  EXPECT_EQ(process.CommandCount(), 0u);
}

}  // namespace
