/*
 * Checks how Application turns clock time into frames and fixed steps, and how it delivers focus,
 * quit and shutdown. Most timing tests use a headless application, whose clock advances by exact
 * slots, so step counts can be compared exactly; the windowed schedule is tested with a fake clock
 * instead. Recorder journals show the order in which components hear of events. The remaining
 * tests cover seeded random numbers, systems added during a frame and waits in real time.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "engine/loop/Application.h"
#include "engine/loop/Backend.h"
#include "engine/loop/FrameTimers.h"
#include "engine/routine/Task.h"
#include "engine/routine/Timers.h"

#include "support/EngineTestSupport.h"

using enginetest::HeadlessApp;
using enginetest::Recorder;

namespace {

// Counts fixed steps in total and, in each Update, notes how many the current frame ran, so that a
// test can check both the sum and its spread.
class StepCounter : public engine::Component {
  ENGINE_COMPONENT(StepCounter)

 public:
  void FixedUpdate() override {
    ++steps;
    // Read inside FixedUpdate, deltaTime is the length of the fixed step, whatever the frame rate.
    fixedDelta = time().deltaTime;
  }
  void Update() override { perFrame.push_back(time().stepsThisFrame); }
  int steps = 0;
  float fixedDelta = 0;
  std::vector<int> perFrame;
};

struct StepCase {
  const char* name;
  float timeScale;
  int targetFps;
  int frames;
  int expectedSteps;
};

class FixedStepTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(FixedStepTest, StepsFollowScaledTime) {
  const StepCase& c = GetParam();
  HeadlessApp h;
  auto& counter = h.scene().CreateObject("counter").AddComponent<StepCounter>();
  h.app->SetTargetFrameRate(c.targetFps);
  h.app->SetTimeScale(c.timeScale);
  h.Frames(c.frames);
  EXPECT_EQ(counter.steps, c.expectedSteps);
  // A paused run never enters FixedUpdate, so fixedDelta is still 0 and has nothing to compare.
  if (c.expectedSteps > 0) {
    EXPECT_FLOAT_EQ(counter.fixedDelta, 1.0f / 60.0f);
  }
}

// The expected count is frames / fps * scale * 60. SlowMotion runs 600 / 60 = 10 s, or 5 s when
// scaled, which makes 300 steps; at 30 fps, 300 frames also last 10 s and make 600.
INSTANTIATE_TEST_SUITE_P(Table, FixedStepTest,
                         ::testing::Values(StepCase{"OneStepEveryFrame", 1.0f, 60, 600, 600},
                                           StepCase{"PausedNone", 0.0f, 60, 600, 0},
                                           StepCase{"SlowMotion", 0.5f, 60, 600, 300},
                                           StepCase{"FastForward", 2.0f, 60, 300, 600},
                                           StepCase{"TwoPerFrameAt30Fps", 1.0f, 30, 300, 600},
                                           StepCase{"EveryOtherFrameAt120Fps", 1.0f, 120, 600, 300}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FrameLoop, EveryFrameAtTheTargetRateStepsExactlyOnce) {
  HeadlessApp h;
  auto& counter = h.scene().CreateObject("counter").AddComponent<StepCounter>();
  h.Frames(5000);
  ASSERT_EQ(counter.perFrame.size(), 5000u);
  // Looks at each frame because a frame with no step followed by one with two would leave the
  // total unchanged.
  for (int s : counter.perFrame) ASSERT_EQ(s, 1);
}

TEST(FrameLoop, StepsPerFrameAreCappedSoAStallDoesNotSpiral) {
  HeadlessApp h;
  auto& counter = h.scene().CreateObject("counter").AddComponent<StepCounter>();
  // At 4 frames a second a frame asks for 15 steps; the cap (8) and the longest frame (1/3 s)
  // hold it back.
  h.app->SetTargetFrameRate(4);
  h.Frames(10);
  for (int s : counter.perFrame) EXPECT_LE(s, 8);
  // With no frame above 8, a total of 80 means that each of the ten frames ran exactly 8 steps.
  EXPECT_EQ(counter.steps, 10 * 8);
}

TEST(FrameLoop, HeadlessClockRunsAtTheTargetRate) {
  HeadlessApp h;
  h.app->SetTargetFrameRate(30);
  h.Frames(60);
  // Real time is taken when the frame starts, after 59 slots, while game time already includes the
  // current frame's delta: 60 / 30 = 2 s.
  EXPECT_NEAR(h.app->time().realtimeSinceStartup, 59.0 / 30.0, 1e-9);  // at the start of frame 60
  EXPECT_NEAR(h.app->time().time, 2.0, 1e-9);
  EXPECT_EQ(h.app->time().frameCount, 60);
  EXPECT_FLOAT_EQ(h.app->time().deltaTime, 1.0f / 30.0f);
}

// A windowed clock whose sleeps wake early by `early` seconds, and whose frames can be made to
// take longer than a slot.
class EarlyWaker final : public engine::Backend {
 public:
  explicit EarlyWaker(double early) : early_(early) {}
  bool IsHeadless() const override { return false; }
  bool Initialize() override { return true; }
  void PollEvents(std::vector<engine::AppEvent>& /*out*/) override {}
  double Now() override { return clock_; }
  void WaitUntil(double time) override {
    // The clock never moves backwards: a wait that is already due leaves it alone. From 0, waiting
    // until 0.02 with `early` at 0.0009 wakes at 0.0191.
    if (time - early_ > clock_) clock_ = time - early_;
  }
  int Width() const override { return 100; }
  int Height() const override { return 100; }
  void Stall(double seconds) { clock_ += seconds; }

 private:
  double early_;
  double clock_ = 0.0;
};

// Sleeps are coarse: they wake up to a millisecond early. The frames keep to their slots all
// the same, with no drift, and a frame that overran does not make the next ones hurry.
TEST(FrameLoop, WindowedFramesKeepToAFixedScheduleThoughSleepsWakeEarly) {
  auto backend = std::make_unique<EarlyWaker>(0.0009);
  // The reference is taken before the pointer is moved away. The application owns the backend from
  // then on, so `clock` is valid only while `app` lives.
  EarlyWaker& clock = *backend;
  engine::Application app(std::move(backend));
  app.SetTargetFrameRate(50);
  for (int i = 0; i < 500; ++i) app.Step();
  // If every slot were counted from the previous wake-up, the early 0.9 ms would add up to 0.45 s
  // over 500 frames.
  EXPECT_NEAR(clock.Now(), 10.0 - 0.0009, 1e-6) << "500 slots of 20 ms, the last wake-up early";

  // Half a second is 25 slots; they are given up rather than made good with shortened frames.
  clock.Stall(0.5);
  app.Step();
  double afterStall = clock.Now();
  app.Step();
  EXPECT_NEAR(clock.Now() - afterStall, 0.02, 1e-6) << "a whole slot after the late frame, not a hurried one";
}

TEST(FrameLoop, FocusAndQuitReachComponents) {
  std::vector<std::string> journal;
  HeadlessApp h;
  h.scene().CreateObject("o").AddComponent<Recorder>(&journal, "A");
  h.Frames(1);
  // Drops what the component recorded while starting up, so the focus entries come first.
  journal.clear();

  h.backend->Push({engine::AppEventType::FocusLost});
  h.backend->Push({engine::AppEventType::FocusGained});
  h.Frames(1);
  ASSERT_GE(journal.size(), 2u);
  EXPECT_EQ(journal[0], "A.Unfocus");
  EXPECT_EQ(journal[1], "A.Focus");

  journal.clear();
  // The quit has to be queued before Run(), which is given no frame limit here.
  h.backend->Push({engine::AppEventType::Quit});
  h.app->Run();  // returns once the quit is handled
  EXPECT_FALSE(h.app->IsRunning());
  ASSERT_FALSE(journal.empty());
  EXPECT_EQ(journal.back(), "A.Quit");
  h.app->Step();  // a stopped loop runs nothing more
  EXPECT_EQ(journal.back(), "A.Quit");
}

TEST(FrameLoop, QuitFromCodeEndsAfterTheCurrentFrame) {
  std::vector<std::string> journal;
  HeadlessApp h;
  auto& r = h.scene().CreateObject("o").AddComponent<Recorder>(&journal, "A");
  r.onUpdate = [&](Recorder& self) { self.app().Quit(); };
  // The limit of 100 only keeps a failing test from running on; the quit in the first update ends
  // the loop after one frame.
  h.app->Run(100);
  EXPECT_EQ(h.app->time().frameCount, 1);
  EXPECT_EQ(journal.back(), "A.Quit");
}

TEST(FrameLoop, SameSeedSameDraws) {
  HeadlessApp a(42), b(42), c(43);
  std::vector<int> da, db, dc;
  for (int i = 0; i < 50; ++i) {
    da.push_back(a.app->random().Range(-200, 200));
    db.push_back(b.app->random().Range(-200, 200));
    dc.push_back(c.app->random().Range(-200, 200));
  }
  EXPECT_EQ(da, db);
  EXPECT_NE(da, dc);
  for (int v : da) {
    EXPECT_GE(v, -200);
    // The upper bound of Range() is exclusive and the lower one inclusive.
    EXPECT_LT(v, 200);
  }
}

}  // namespace

namespace {

TEST(FrameLoop, ShutdownDeliversQuitOnceAndDestroyedCallbacksRunLast) {
  std::vector<std::string> journal;
  {
    HeadlessApp h;
    h.scene().CreateObject("o").AddComponent<Recorder>(&journal, "A");
    h.app->OnDestroyed([&] { journal.push_back("destroyed"); });
    h.Frames(2);
    h.app->Shutdown();
    h.app->Shutdown();
    // Counted while the application still exists and after two Shutdown() calls, so the second
    // call must not deliver the quit again.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "A.Quit"), 1);
    EXPECT_FALSE(h.app->IsRunning());
  }
  ASSERT_GE(journal.size(), 3u);
  // Read from the end of the journal, because the number of entries before the teardown does not
  // matter.
  EXPECT_EQ(journal[journal.size() - 3], "A.OnDisable");
  EXPECT_EQ(journal[journal.size() - 2], "A.OnDestroy");
  EXPECT_EQ(journal.back(), "destroyed");
}

}  // namespace

namespace {

// Counts its frames; the first one adds another system, as a lazily made facade does.
class Spawner : public engine::FrameSystem {
 public:
  explicit Spawner(int* late) : late_(late) {}
  void OnFrameStart(engine::Application& app) override;
  // Points at the test's counter, which every Late shares; neither class owns it.
  int* late_;
  bool spawned = false;
};

class Late : public engine::FrameSystem {
 public:
  explicit Late(int* count) : count_(count) {}
  void OnFrameStart(engine::Application&) override { ++*count_; }
  int* count_;
};

void Spawner::OnFrameStart(engine::Application& app) {
  // Without this guard each frame would add 64 more systems and the second frame's total would not
  // be 128.
  if (spawned) return;
  spawned = true;
  // Enough systems that the list must grow and move while it is being walked.
  for (int i = 0; i < 64; ++i) app.AddSystem(std::make_unique<Late>(late_));
}

TEST(FrameLoop, ASystemAddedInTheMiddleOfAFrameJoinsSafely) {
  HeadlessApp h;
  int late = 0;
  h.app->AddSystem(std::make_unique<Spawner>(&late));
  h.Frames(1);
  EXPECT_EQ(late, 64) << "the newcomers run in the pass that made them";
  h.Frames(1);
  // Each of the 64 runs once more, so none was lost or entered twice.
  EXPECT_EQ(late, 128);
}

}  // namespace

namespace {

// The coroutine keeps references to the caller's variables across the wait, so they must outlive
// the task. It notes the time on resuming, which happens during one of the caller's Step() calls.
engine::Task<> WaitReal(engine::Timers& timers, std::chrono::milliseconds wait, double& endedAt, engine::Application& app) {
  engine::Task<> delay = timers.Delay(wait);
  co_await delay;
  endedAt = app.time().realtimeSinceStartup;
}

TEST(FrameLoop, RealTimeWaitsEndAtTheFirstFrameAfterTheirTimeAndIgnoreTheTimeScale) {
  HeadlessApp h;
  h.app->Step();
  h.app->SetTimeScale(0.0f);  // a paused match does not hold up a service's wait
  engine::Timers& timers = engine::FrameTimers::Of(*h.app);
  EXPECT_EQ(&timers, &engine::FrameTimers::Of(*h.app)) << "one per application";
  const double start = h.app->time().realtimeSinceStartup;
  double endedAt = -1.0;
  engine::Task<> wait = WaitReal(timers, std::chrono::milliseconds(500), endedAt, *h.app);
  // The bound of 120 frames, about 2 s, lets the test fail instead of looping for ever if the wait
  // never ends.
  for (int i = 0; i < 120 && !wait.IsDone(); ++i) h.app->Step();
  ASSERT_TRUE(wait.IsDone());
  EXPECT_GE(endedAt - start, 0.5);
  // The wait can only end on a frame, so it may run over by less than one frame of 1/60 s; the
  // 1e-9 allows for rounding.
  EXPECT_LT(endedAt - start, 0.5 + 1.0 / 60.0 + 1e-9) << "the first frame past it";
}

}  // namespace
