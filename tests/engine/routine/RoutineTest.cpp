/*
 * Checks when coroutine routines resume, and what ends them. The routines here report through
 * pointers to the tests' own variables, while the fixture advances a headless application frame by
 * frame, at sixty frames a second of play. The tests cover waits on scaled time, real time, points
 * of the frame and conditions, then the ways a routine ends: with its component, by being stopped,
 * or by an exception. Because of those pointers, a routine must not outlive the variables it was
 * given.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/log/Log.h"
#include "support/EngineTestSupport.h"

using engine::Routine;
using engine::Wait::EndOfFrame;
using engine::Wait::NextFrame;
using engine::Wait::RealSeconds;
using engine::Wait::Seconds;
using engine::Wait::Until;
using enginetest::HeadlessApp;
using enginetest::Recorder;

namespace {

// Sets a flag when destroyed; shows that a routine's frame (and its locals) is really gone.
struct Sentinel {
  explicit Sentinel(bool* f) : flag(f) {}
  ~Sentinel() { *flag = true; }
  bool* flag;
};

class Host : public engine::Component {
  ENGINE_COMPONENT(Host)
};

// Member order matters: the journal comes before the application, so it is destroyed after the
// components that write to it, and host needs h to exist already.
struct RoutineFixture : ::testing::Test {
  std::vector<std::string> journal;
  HeadlessApp h;
  Host& host = h.scene().CreateObject("host").AddComponent<Host>();
  int64_t Frame() const { return h.app->time().frameCount; }
};

Routine WaitThenMark(double seconds, int64_t* resumedAt, const engine::Time* t) {
  co_await Seconds(seconds);
  *resumedAt = t->frameCount;
}

TEST_F(RoutineFixture, ScaledWaitStandsStillAtTimeScaleZero) {
  int64_t resumedAt = -1;
  h.Frames(1);
  host.StartRoutine(WaitThenMark(0.5, &resumedAt, &h.app->time()));
  h.app->SetTimeScale(0.0f);
  // Five seconds of frames, ten times the wait, yet no scaled time passes.
  h.Frames(300);
  EXPECT_EQ(resumedAt, -1);

  h.app->SetTimeScale(1.0f);
  int64_t resumed = Frame();
  h.Frames(29);
  EXPECT_EQ(resumedAt, -1);
  h.Frames(1);
  EXPECT_EQ(resumedAt, resumed + 30) << "half a second is thirty frames";
}

Routine RealWait(double seconds, bool* done) {
  co_await RealSeconds(seconds);
  *done = true;
}

TEST_F(RoutineFixture, RealTimeWaitIgnoresTheTimeScale) {
  bool done = false;
  h.app->SetTimeScale(0.0f);
  host.StartRoutine(RealWait(0.5, &done));
  h.Frames(29);
  EXPECT_FALSE(done);
  // One frame more than the thirty that half a second needs, as slack for the clock.
  h.Frames(2);
  EXPECT_TRUE(done);
}

// Records the frame number after each wait. The second EndOfFrame is awaited at the end of a frame
// and so means the next frame's end, and Seconds(0) still gives up control until a later frame.
Routine Steps(std::vector<std::string>* journal, const engine::Time* t) {
  journal->push_back("start@" + std::to_string(t->frameCount));
  co_await NextFrame();
  journal->push_back("next@" + std::to_string(t->frameCount));
  co_await EndOfFrame();
  journal->push_back("end@" + std::to_string(t->frameCount));
  co_await EndOfFrame();
  journal->push_back("end@" + std::to_string(t->frameCount));
  co_await Seconds(0);
  journal->push_back("zero@" + std::to_string(t->frameCount));
}

TEST_F(RoutineFixture, FrameWaitsResumeAtTheirPointsOfTheFrame) {
  auto& rec = h.scene().CreateObject("rec").AddComponent<Recorder>(&journal, "R");
  h.Frames(1);
  rec.onUpdate = [&](Recorder& self) {
    self.onUpdate = nullptr;
    self.StartRoutine(Steps(&journal, &h.app->time()));
  };
  journal.clear();
  h.Frames(4);
  std::vector<std::string> got;
  // How many physics steps fall in a frame is not the subject here, so their lines are dropped.
  for (auto& line : journal) {
    if (line.find("Fixed") == std::string::npos) got.push_back(line);
  }
  // Started inside Update of frame 2, the routine runs to its first wait at once.
  EXPECT_EQ(got, (std::vector<std::string>{"R.Update", "start@2", "R.LateUpdate", "R.Update", "next@3",
                                            "R.LateUpdate", "end@3", "R.Update", "R.LateUpdate", "end@4",
                                            "R.Update", "zero@5", "R.LateUpdate"}));
}

Routine WaitFor(bool* flag, bool* done) {
  co_await Until([flag] { return *flag; });
  *done = true;
}

TEST_F(RoutineFixture, UntilChecksEveryFrameAndSkipsTheWaitWhenAlreadyTrue) {
  bool flag = false, done = false;
  host.StartRoutine(WaitFor(&flag, &done));
  h.Frames(10);
  EXPECT_FALSE(done);
  flag = true;
  h.Frames(1);
  EXPECT_TRUE(done);

  bool doneAtOnce = false;
  host.StartRoutine(WaitFor(&flag, &doneAtOnce));
  // No frame has run since the start, so the routine went through its wait and finished inside
  // StartRoutine.
  EXPECT_TRUE(doneAtOnce);
}

// Has no end of its own, so the sentinel's flag can be set only when the routine's frame is
// destroyed from outside.
Routine Forever(bool* destroyed, int* wakes) {
  Sentinel s(destroyed);
  for (;;) {
    co_await Seconds(0.2);
    ++*wakes;
  }
}

TEST_F(RoutineFixture, RoutineEndsWithItsComponentAndWithDeactivation) {
  bool gone = false, gone2 = false;
  int wakes = 0, wakes2 = 0;
  host.StartRoutine(Forever(&gone, &wakes));
  h.Frames(61);
  // 0.2 s is twelve frames, so the wakes come at about 12, 24, 36, 48 and 60 of the 61 frames.
  EXPECT_EQ(wakes, 5);

  engine::Destroy(host.gameObject());
  h.Frames(1);
  EXPECT_TRUE(gone);
  EXPECT_EQ(h.app->Routines().Count(), 0u);

  auto& other = h.scene().CreateObject("other").AddComponent<Host>();
  other.StartRoutine(Forever(&gone2, &wakes2));
  other.gameObject().SetActive(false);
  // Checked without running a frame: deactivation ends the routine at once, while the destroyed
  // object above was given a frame to go.
  EXPECT_TRUE(gone2);
  h.Frames(30);
  EXPECT_EQ(wakes2, 0);

  engine::LogCapture capture;
  EXPECT_FALSE(other.StartRoutine(Forever(&gone2, &wakes2)));
  EXPECT_EQ(capture.Count(engine::LogLevel::Error, "inactive"), 1);
}

// A running coroutine's frame cannot be destroyed under it, so the stop takes effect at the next
// wait. The last line would reset afterStop if the routine were resumed once more.
Routine StopsItself(Host* host, bool* destroyed, bool* afterStop) {
  Sentinel s(destroyed);
  co_await NextFrame();
  host->StopAllRoutines();
  *afterStop = true;  // the current resume still finishes
  co_await NextFrame();
  *afterStop = false;
}

TEST_F(RoutineFixture, ARoutineMayStopItself) {
  bool destroyed = false, afterStop = false;
  host.StartRoutine(StopsItself(&host, &destroyed, &afterStop));
  h.Frames(3);
  EXPECT_TRUE(destroyed);
  EXPECT_TRUE(afterStop);
}

// Waits first, so the exception comes out of a resume during a frame and not out of StartRoutine.
Routine Throws() {
  co_await NextFrame();
  throw std::runtime_error("puck fell off");
}

TEST_F(RoutineFixture, AnExceptionEndsOnlyThatRoutine) {
  engine::LogCapture capture;
  bool gone = false;
  int wakes = 0;
  host.StartRoutine(Throws());
  host.StartRoutine(Forever(&gone, &wakes));
  // Thirteen frames cover the throw in the first ones and a single 0.2 s wake, at about the
  // twelfth, which shows the other routine kept running.
  h.Frames(13);
  EXPECT_EQ(capture.Count(engine::LogLevel::Error, "puck fell off"), 1);
  EXPECT_EQ(wakes, 1);
  EXPECT_EQ(h.app->Routines().Count(), 1u);
  host.StopAllRoutines();  // its sentinel points at this stack frame
  EXPECT_TRUE(gone);
}

TEST_F(RoutineFixture, StopByHandleEndsOneRoutine) {
  bool g1 = false, g2 = false;
  int w1 = 0, w2 = 0;
  engine::RoutineHandle first = host.StartRoutine(Forever(&g1, &w1));
  host.StartRoutine(Forever(&g2, &w2));
  host.StopRoutine(first);
  // No frame runs in this test, so stopping by handle must destroy the routine's frame
  // immediately.
  EXPECT_TRUE(g1);
  EXPECT_FALSE(g2);
  EXPECT_FALSE(h.app->Routines().IsRunning(first));
  // Ends the second routine while g2 and w2, which it points to, still exist.
  host.StopAllRoutines();
  EXPECT_TRUE(g2);
}

}  // namespace
