/*
 * Checks how tasks meet frame-driven routines: a routine on a scene component awaits a task, and
 * what it got is read from a Seen record. Completion sources are built on the app's main queue, so
 * a result set while a routine waits reaches it when the main thread next runs a frame. The last
 * test drives a MainThreadQueue by hand, without an app.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "support/EngineTestSupport.h"

using engine::Routine;
using engine::Task;
using engine::TaskCompletionSource;
using enginetest::HeadlessApp;

namespace {

class Host : public engine::Component {
  ENGINE_COMPONENT(Host)
};

struct TaskFixture : ::testing::Test {
  HeadlessApp h;
  Host& host = h.scene().CreateObject("host").AddComponent<Host>();
  std::thread::id mainThread = std::this_thread::get_id();
};

struct Seen {
  int value = 0;
  std::thread::id thread;
  int64_t frame = -1;
  std::string error;
};

// Both pointers must outlive the routine. seen->frame leaves -1 once the await ends, by value or
// by exception, so tests read it as "has resumed".
Routine AwaitInRoutine(Task<int> task, Seen* seen, const engine::Time* t) {
  try {
    seen->value = co_await task;
  } catch (const std::exception& e) {
    seen->error = e.what();
  }
  seen->thread = std::this_thread::get_id();
  seen->frame = t->frameCount;
}

TEST_F(TaskFixture, CompletionFromAnotherThreadResumesOnTheMainThread) {
  TaskCompletionSource<int> source(h.app->MainQueue());
  Seen seen;
  host.StartRoutine(AwaitInRoutine(source.GetTask(), &seen, &h.app->time()));
  h.Frames(3);
  EXPECT_EQ(seen.frame, -1);

  // The worker sets the result through its own copy of source, which still completes the task
  // taken from the original.
  std::thread worker([source]() mutable { source.SetResult(7); });
  worker.join();
  EXPECT_EQ(seen.frame, -1) << "nothing runs until the main thread drains its queue";
  int64_t next = h.app->time().frameCount + 1;
  h.Frames(1);
  EXPECT_EQ(seen.value, 7);
  EXPECT_EQ(seen.thread, mainThread);
  EXPECT_EQ(seen.frame, next);
}

Task<int> PlusOne(Task<int> inner) {
  int v = co_await inner;
  co_return v + 1;
}

Task<int> Fails(Task<int> inner) {
  co_await inner;
  throw std::runtime_error("lobby full");
}

TEST_F(TaskFixture, TasksChainAndCarryErrors) {
  TaskCompletionSource<int> a(h.app->MainQueue()), b(h.app->MainQueue());
  Seen ok, bad;
  host.StartRoutine(AwaitInRoutine(PlusOne(PlusOne(a.GetTask())), &ok, &h.app->time()));
  host.StartRoutine(AwaitInRoutine(Fails(b.GetTask()), &bad, &h.app->time()));
  // Joining before the frame puts both results in place, so one frame must carry 40 through two
  // PlusOne steps to 42.
  std::thread worker([&] {
    a.SetResult(40);
    b.SetResult(0);
  });
  worker.join();
  h.Frames(1);
  EXPECT_EQ(ok.value, 42);
  EXPECT_EQ(bad.error, "lobby full");
  EXPECT_EQ(bad.thread, mainThread);
}

TEST_F(TaskFixture, ADroppedSourceAbandonsItsTask) {
  Seen seen;
  {
    TaskCompletionSource<int> source(h.app->MainQueue());
    host.StartRoutine(AwaitInRoutine(source.GetTask(), &seen, &h.app->time()));
  }
  h.Frames(1);
  EXPECT_NE(seen.error.find("abandoned"), std::string::npos);
}

TEST_F(TaskFixture, AlreadyFinishedTaskDoesNotWait) {
  TaskCompletionSource<int> source(h.app->MainQueue());
  source.SetResult(3);
  Seen seen;
  host.StartRoutine(AwaitInRoutine(source.GetTask(), &seen, &h.app->time()));
  // No frame has run yet: awaiting a finished task continues inside StartRoutine itself.
  EXPECT_EQ(seen.value, 3);
  EXPECT_TRUE(source.GetTask().IsDone());
  EXPECT_EQ(source.GetTask().Get(), 3);
}

TEST_F(TaskFixture, RoutineStoppedWhileWaitingIsNotResumed) {
  TaskCompletionSource<int> source(h.app->MainQueue());
  Seen seen;
  host.StartRoutine(AwaitInRoutine(source.GetTask(), &seen, &h.app->time()));
  engine::Destroy(host.gameObject());
  // This frame comes before SetResult, so the result arrives for a routine whose object is already
  // destroyed.
  h.Frames(1);
  source.SetResult(5);
  h.Frames(2);
  EXPECT_EQ(seen.frame, -1);
}

TEST_F(TaskFixture, BackgroundWorkLandsOnTheMainThread) {
  Task<int> task = engine::RunAsync(h.app->Workers(), h.app->MainQueue(), [] {
    int sum = 0;
    // 1 + 2 + ... + 100 = 5050, the value expected below.
    for (int i = 1; i <= 100; ++i) sum += i;
    return sum;
  });
  Seen seen;
  host.StartRoutine(AwaitInRoutine(task, &seen, &h.app->time()));
  // The worker finishes in its own time; frames go on meanwhile.
  for (int i = 0; i < 10000 && seen.frame < 0; ++i) {
    h.Frames(1);
    if (seen.frame < 0) std::this_thread::yield();
  }
  EXPECT_EQ(seen.value, 5050);
  EXPECT_EQ(seen.thread, mainThread);
}

TEST(MainThreadQueue, ActionsPostedDuringADrainWaitForTheNext) {
  engine::MainThreadQueue queue;
  int runs = 0;
  // Reposts itself on each run, so a drain that went on until the queue was empty would never
  // return.
  std::function<void()> again = [&] {
    ++runs;
    queue.Post(again);
  };
  queue.Post(again);
  EXPECT_EQ(queue.Drain(), 1u);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(queue.Pending(), 1u);
}

}  // namespace
