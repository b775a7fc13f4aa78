/*
 * Checks that a TouchScript plays its steps into a headless application one script frame per
 * application frame, as seen through Input. A script is built by chained calls, started on an
 * application, and then observed by running frames one at a time. Script frame 0 falls on the
 * first frame that runs after the start, even when the start happens in the middle of an update.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/input/TouchScript.h"
#include "engine/log/Log.h"
#include "engine/loop/Application.h"
#include "engine/loop/SdlBackend.h"
#include "support/EngineTestSupport.h"

namespace engine {
namespace {

// Snapshot of finger 1 after one frame, together with the number of touches of all fingers.
struct Frame {
  std::size_t count;
  TouchPhase phase;
  Vector2 position;
  Vector2 delta;
};

// What Input showed of finger 1 on each of `frames` frames.
std::vector<Frame> Watch(enginetest::HeadlessApp& h, int frames) {
  Input& input = Input::Of(*h.app);
  std::vector<Frame> seen;
  for (int i = 0; i < frames; ++i) {
    h.Frames(1);
    // Without finger 1 a default Touch stands in, so its phase and position mean nothing; a frame
    // without touches is recognised by its count of 0.
    Touch t = input.FindTouch(1).value_or(Touch{});
    seen.push_back({input.TouchCount(), t.phase, t.position, t.deltaPosition});
  }
  return seen;
}

TEST(TouchScript, DragMovesEvenlyOneStepPerFrame) {
  enginetest::HeadlessApp h;
  TouchScript script;
  script.Drag(1, {0, 0}, {100, 0}, 4).Release(1);
  // The press takes frame 0, the four moves frames 1 to 4 and the release frame 5. Each move
  // covers 100 / 4 = 25 units.
  EXPECT_EQ(script.Length(), 6);
  ASSERT_TRUE(script.Start(*h.app));

  std::vector<Frame> seen = Watch(h, 7);
  EXPECT_EQ(seen[0].phase, TouchPhase::Began);
  EXPECT_EQ(seen[0].position, Vector2(0, 0));
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(seen[i].phase, TouchPhase::Moved) << "frame " << i;
    EXPECT_EQ(seen[i].position, Vector2(25.0f * i, 0)) << "frame " << i;
    EXPECT_EQ(seen[i].delta, Vector2(25, 0)) << "frame " << i;
  }
  EXPECT_EQ(seen[5].phase, TouchPhase::Ended);
  EXPECT_EQ(seen[5].position, Vector2(100, 0));
  EXPECT_EQ(seen[6].count, 0u);
}

TEST(TouchScript, TapOnOneFrameIsNotLost) {
  enginetest::HeadlessApp h;
  TouchScript script;
  script.Wait(2).Tap(1, {5, 5});
  // Press and release share script frame 2, yet Input shows Began in frame 2 and Ended in frame 3.
  ASSERT_EQ(script.EventsAt(2).size(), 2u);
  ASSERT_TRUE(script.Start(*h.app));

  std::vector<Frame> seen = Watch(h, 5);
  EXPECT_EQ(seen[0].count, 0u);
  EXPECT_EQ(seen[1].count, 0u);
  EXPECT_EQ(seen[2].phase, TouchPhase::Began);
  EXPECT_EQ(seen[2].position, Vector2(5, 5));
  EXPECT_EQ(seen[3].phase, TouchPhase::Ended);
  EXPECT_EQ(seen[4].count, 0u);
}

TEST(TouchScript, StartedFromAComponentKeepsItsTiming) {
  std::vector<std::string> journal;  // outlives the application, whose teardown still writes to it
  enginetest::HeadlessApp h;
  auto& starter = h.scene().CreateObject("starter").AddComponent<enginetest::Recorder>(&journal, "starter");
  TouchScript script;
  // Wait() is what advances the script by a frame, so the press, move and release land on script
  // frames 0, 1 and 2.
  script.Press(1, {1, 1}).Wait().MoveTo(1, {2, 1}).Wait().Release(1);
  int64_t startedAt = -1;
  starter.onUpdate = [&](enginetest::Recorder& r) {
    // Comparing with one exact frame number starts the script once only.
    if (r.time().frameCount == 3) {
      startedAt = r.time().frameCount;
      script.Start(r.app());
    }
  };
  h.Frames(3);
  ASSERT_EQ(startedAt, 3);
  // Script frames 0, 1, 2 land on the application's next three frames, not two at once.
  std::vector<Frame> seen = Watch(h, 4);
  EXPECT_EQ(seen[0].phase, TouchPhase::Began);
  EXPECT_EQ(seen[1].phase, TouchPhase::Moved);
  EXPECT_EQ(seen[2].phase, TouchPhase::Ended);
  EXPECT_EQ(seen[3].count, 0u);
}

TEST(TouchScript, RefusesAWindowedApplication) {
  // Created before the application so that the refusal's error line is caught.
  LogCapture log;
  Application app(std::make_unique<SdlBackend>());
  TouchScript script;
  script.Tap(1, {0, 0});
  EXPECT_FALSE(script.Start(app));
  EXPECT_EQ(log.Count(LogLevel::Error, "headless"), 1);
}

}  // namespace
}  // namespace engine
