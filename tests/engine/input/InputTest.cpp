/*
 * Feeds scripted pointer, key, text and focus events to a headless application and checks what
 * Input reports for each frame. Every test builds its own application, so no finger or key state
 * carries over from one to the next. A frame's events are queued on the backend before that frame
 * runs, and the state is read afterwards, except in the last test, which reads it from inside a
 * component's update. The touch and key scripts are tables with one expected entry per frame.
 * Touches are flattened to text before they are compared, so their order counts as well as their
 * phases.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/input/Input.h"
#include "engine/loop/Application.h"
#include "engine/loop/HeadlessBackend.h"
#include "support/EngineTestSupport.h"

namespace engine {
namespace {

using Events = std::vector<AppEvent>;

// The coordinates default to the origin for scripts that only look at phases.
AppEvent Down(int64_t finger, float x = 0.0f, float y = 0.0f) {
  return AppEvent::Pointer(AppEventType::PointerDown, finger, x, y);
}
AppEvent Move(int64_t finger, float x, float y) { return AppEvent::Pointer(AppEventType::PointerMove, finger, x, y); }
AppEvent Up(int64_t finger, float x = 0.0f, float y = 0.0f) {
  return AppEvent::Pointer(AppEventType::PointerUp, finger, x, y);
}
AppEvent CancelOf(int64_t finger) { return AppEvent::Pointer(AppEventType::PointerCancel, finger, 0.0f, 0.0f); }
// The constructor is given only the type, so the key code is filled in afterwards; an event built
// without this step would not say which key it is about.
AppEvent Key(AppEventType type, int key) {
  AppEvent e(type);
  e.key = key;
  return e;
}
AppEvent KeyDown(int key) { return Key(AppEventType::KeyDown, key); }
AppEvent KeyUp(int key) { return Key(AppEventType::KeyUp, key); }
AppEvent Text(std::string text) {
  AppEvent e(AppEventType::TextInput);
  e.text = std::move(text);
  return e;
}

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// newly added phase. The "?" covers a value that matches no case.
const char* Name(TouchPhase p) {
  switch (p) {
    case TouchPhase::Began:
      return "Began";
    case TouchPhase::Moved:
      return "Moved";
    case TouchPhase::Stationary:
      return "Stationary";
    case TouchPhase::Ended:
      return "Ended";
    case TouchPhase::Canceled:
      return "Canceled";
  }
  return "?";
}

// The part of a Touch that the phase scripts compare; positions and deltas have a test of their
// own.
struct Seen {
  int64_t finger;
  TouchPhase phase;
};

// "1:Began 2:Moved": order and phases in one readable line, so a failure shows the whole frame.
std::string Describe(const std::vector<Seen>& touches) {
  std::ostringstream out;
  // tellp() is 0 until something is written, so the first touch gets no leading space. An empty
  // list gives an empty string, which is how a frame without touches compares equal.
  for (const Seen& s : touches) out << (out.tellp() > 0 ? " " : "") << s.finger << ":" << Name(s.phase);
  return out.str();
}

// Keeps the order in which Touches() lists the fingers, because the tables check that order too.
std::vector<Seen> Observe(const Input& input) {
  std::vector<Seen> seen;
  for (const Touch& t : input.Touches()) seen.push_back({t.fingerId, t.phase});
  return seen;
}

// Pushes one frame's events and runs that frame.
void RunFrame(enginetest::HeadlessApp& h, const Events& events) {
  // Everything is queued before the frame runs; an event pushed after Frames(1) would only be seen
  // one frame later than the script says.
  for (const AppEvent& e : events) h.backend->Push(e);
  h.Frames(1);
}

// One-letter names keep each row of the phase table short enough to read as a timeline.
constexpr auto B = TouchPhase::Began;
constexpr auto M = TouchPhase::Moved;
constexpr auto S = TouchPhase::Stationary;
constexpr auto E = TouchPhase::Ended;
constexpr auto C = TouchPhase::Canceled;

// One script with its outcome. `expected` sets how many frames run and may be longer than
// `frames`, which is how a late Ended or the disappearance of a touch gets checked. Script entries
// beyond the end of `expected` would never be run.
struct PhaseCase {
  const char* name;
  std::vector<Events> frames;               // events arriving at each frame
  std::vector<std::vector<Seen>> expected;  // touches seen in each frame
};

// Failures name the case rather than dumping its bytes.
void PrintTo(const PhaseCase& c, std::ostream* os) { *os << c.name; }

class InputTouchPhases : public ::testing::TestWithParam<PhaseCase> {};

TEST_P(InputTouchPhases, FollowTheEventScript) {
  const PhaseCase& c = GetParam();
  enginetest::HeadlessApp h;
  Input& input = Input::Of(*h.app);
  for (std::size_t i = 0; i < c.expected.size(); ++i) {
    // Frames past the end of the script run without events. TapInsideOneFrame, for example,
    // scripts one frame but checks three.
    RunFrame(h, i < c.frames.size() ? c.frames[i] : Events{});
    EXPECT_EQ(Describe(Observe(input)), Describe(c.expected[i])) << "frame " << i;
    // The count comes from a separate query, so it is checked against the list as well.
    EXPECT_EQ(input.TouchCount(), c.expected[i].size()) << "frame " << i;
  }
}

// A finger shows one phase per frame, so quick input is spread over later frames. Down, Move and
// Up in frame 0 show as Began in frame 0, Ended in frame 1 and nothing in frame 2; two such taps
// take four frames. Ended and Canceled last a single frame. Waiting is per finger: in
// ThirdFingerJoinsAsFirstLifts, finger 3 begins in the very frame where finger 1 ends.
INSTANTIATE_TEST_SUITE_P(
    Input, InputTouchPhases,
    ::testing::Values(
        PhaseCase{"OneFingerLifecycle",
                  {{Down(1, 10, 10)}, {}, {Move(1, 20, 10)}, {Up(1, 20, 10)}, {}},
                  {{{1, B}}, {{1, S}}, {{1, M}}, {{1, E}}, {}}},
        PhaseCase{
            "TwoFingersOverlap",
            {{Down(1, 10, 10)}, {Down(2, 50, 50)}, {Move(1, 12, 10), Move(2, 55, 50)}, {Up(1, 12, 10)}, {}, {Up(2)}},
            {{{1, B}}, {{1, S}, {2, B}}, {{1, M}, {2, M}}, {{1, E}, {2, S}}, {{2, S}}, {{2, E}}, {}}},
        PhaseCase{"TapInsideOneFrame", {{Down(1, 5, 5), Move(1, 6, 5), Up(1, 6, 5)}}, {{{1, B}}, {{1, E}}, {}}},
        PhaseCase{"DoubleTapInsideOneFrame",
                  {{Down(1), Up(1), Down(1), Up(1)}},
                  {{{1, B}}, {{1, E}}, {{1, B}}, {{1, E}}, {}}},
        PhaseCase{"SameFingerLiftsAndPressesAgain",
                  {{Down(1)}, {}, {Up(1), Down(1)}},
                  {{{1, B}}, {{1, S}}, {{1, E}}, {{1, B}}, {{1, S}}}},
        PhaseCase{"CancelShowsForOneFrame", {{Down(1)}, {}, {CancelOf(1)}}, {{{1, B}}, {{1, S}}, {{1, C}}, {}}},
        PhaseCase{"OrderIsByPressNotById",
                  {{Down(7)}, {Down(3)}, {Up(7)}},
                  {{{7, B}}, {{7, S}, {3, B}}, {{7, E}, {3, S}}, {{3, S}}}},
        PhaseCase{"ThirdFingerJoinsAsFirstLifts",
                  {{Down(1)}, {Down(2)}, {Up(1), Down(3)}},
                  {{{1, B}}, {{1, S}, {2, B}}, {{1, E}, {2, S}, {3, B}}, {{2, S}, {3, S}}}},
        // The only finger lifts and another lands in the same frame: the release shows first.
        PhaseCase{"HandOverInOneFrame", {{Down(1)}, {Up(1), Down(2)}}, {{{1, B}}, {{1, E}}, {{2, B}}, {{2, S}}}},
        PhaseCase{
            "MouseAndFingerTogether", {{Down(0), Down(1)}, {Up(0)}}, {{{0, B}, {1, B}}, {{0, E}, {1, S}}, {{1, S}}}},
        PhaseCase{"StrayEventsForUnknownFingersAreIgnored", {{Move(4, 1, 1), Up(4)}, {CancelOf(5)}}, {{}, {}}}),
    [](const ::testing::TestParamInfo<PhaseCase>& info) { return std::string(info.param.name); });

// The delta is measured from the position shown in the previous frame, not from the previous
// event.
TEST(InputTouch, ReportsPositionAndDeltaPerFrame) {
  enginetest::HeadlessApp h;
  Input& input = Input::Of(*h.app);

  // A press has no earlier position to compare with, so its delta is zero even though it lands
  // away from the origin.
  RunFrame(h, {Down(1, 10, 20)});
  EXPECT_EQ(input.GetTouch(0).position, Vector2(10, 20));
  EXPECT_EQ(input.GetTouch(0).deltaPosition, Vector2::Zero());

  // Two moves in one frame add up to one delta.
  RunFrame(h, {Move(1, 12, 25), Move(1, 15, 30)});
  EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(input.GetTouch(0).position, Vector2(15, 30));
  // From (10, 20) to (15, 30) is (5, 10); the stop at (12, 25) is not visible on its own.
  EXPECT_EQ(input.GetTouch(0).deltaPosition, Vector2(5, 10));

  // A frame without movement must clear the delta, or the last move would be applied again.
  RunFrame(h, {});
  EXPECT_EQ(input.GetTouch(0).deltaPosition, Vector2::Zero());

  // The release carries a position of its own, and the jump from (15, 30) to (40, 30) is reported
  // as the delta of the Ended frame.
  RunFrame(h, {Up(1, 40, 30)});
  Touch ended = input.GetTouch(0);
  EXPECT_EQ(ended.phase, TouchPhase::Ended);
  EXPECT_EQ(ended.position, Vector2(40, 30));
  EXPECT_EQ(ended.deltaPosition, Vector2(25, 0));
  // FindTouch() searches by finger id while GetTouch() takes an index into the list: here finger 1
  // sits at index 0.
  ASSERT_TRUE(input.FindTouch(1).has_value());
  EXPECT_FALSE(input.FindTouch(2).has_value());

  // Out of range is a harmless placeholder rather than a crash.
  EXPECT_EQ(input.GetTouch(5).fingerId, -1);
}

TEST(InputMouse, IsFingerZeroAndThePrimaryPointer) {
  enginetest::HeadlessApp h;
  Input& input = Input::Of(*h.app);

  // A move without a press updates the pointer position but creates no touch.
  RunFrame(h, {Move(0, 5, 6)});  // hovering, no button
  EXPECT_EQ(input.TouchCount(), 0u);
  EXPECT_EQ(input.PrimaryPointerPosition(), Vector2(5, 6));
  EXPECT_FALSE(input.GetMouseButton(0));

  RunFrame(h, {Down(0, 10, 20)});
  ASSERT_EQ(input.TouchCount(), 1u);
  EXPECT_EQ(input.GetTouch(0).fingerId, 0);
  EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Began);
  EXPECT_TRUE(input.GetMouseButtonDown(0));
  EXPECT_TRUE(input.GetMouseButton(0));
  // On the press frame both Down and held are true. On the release frame below only Up is true, so
  // the held state has already ended by then.
  EXPECT_FALSE(input.GetMouseButtonUp(0));
  EXPECT_TRUE(input.PrimaryPointerDown());
  EXPECT_FALSE(input.GetMouseButton(1));
  EXPECT_EQ(input.PrimaryPointerPosition(), Vector2(10, 20));

  RunFrame(h, {Move(0, 30, 20)});
  EXPECT_FALSE(input.GetMouseButtonDown(0));
  EXPECT_TRUE(input.GetMouseButton(0));
  EXPECT_EQ(input.GetTouch(0).deltaPosition, Vector2(20, 0));
  EXPECT_EQ(input.PrimaryPointerPosition(), Vector2(30, 20));

  RunFrame(h, {Up(0, 30, 20)});
  EXPECT_TRUE(input.GetMouseButtonUp(0));
  EXPECT_FALSE(input.GetMouseButton(0));
  EXPECT_FALSE(input.PrimaryPointerDown());

  RunFrame(h, {});
  EXPECT_EQ(input.TouchCount(), 0u);
  EXPECT_FALSE(input.GetMouseButtonUp(0));
}

// The primary pointer belongs to the finger that pressed first and is not handed on when that
// finger lifts. Otherwise a finger still resting on the screen would look like a fresh click
// somewhere else.
TEST(InputPrimary, FirstFingerStaysPrimaryAndNoPhantomPressFollows) {
  enginetest::HeadlessApp h;
  Input& input = Input::Of(*h.app);

  RunFrame(h, {Down(1, 100, 100)});
  EXPECT_TRUE(input.PrimaryPointerPressedThisFrame());
  RunFrame(h, {Down(2, 500, 500)});
  EXPECT_FALSE(input.PrimaryPointerPressedThisFrame());
  EXPECT_EQ(input.PrimaryPointerPosition(), Vector2(100, 100));
  // Finger 2 moves first in the queue, so a position taken simply from the first event or the
  // first mover would be wrong here.
  RunFrame(h, {Move(2, 600, 600), Move(1, 110, 100)});
  EXPECT_EQ(input.PrimaryPointerPosition(), Vector2(110, 100));

  RunFrame(h, {Up(1, 110, 100)});
  // Lifting the primary finger reads as a release of mouse button 0, although its id is 1 and not
  // the mouse's 0.
  EXPECT_TRUE(input.GetMouseButtonUp(0));
  // The second finger is still down but does not become a new press.
  RunFrame(h, {Move(2, 610, 600)});
  EXPECT_EQ(input.TouchCount(), 1u);
  EXPECT_FALSE(input.PrimaryPointerDown());
  EXPECT_FALSE(input.GetMouseButtonDown(0));
  // The position stays where finger 1 left it and does not jump to finger 2 at (610, 600).
  EXPECT_EQ(input.PrimaryPointerPosition(), Vector2(110, 100));

  // Once no finger is left on the screen, the next press becomes primary again.
  RunFrame(h, {Up(2)});
  RunFrame(h, {Down(3, 50, 50)});
  EXPECT_TRUE(input.GetMouseButtonDown(0));
  EXPECT_EQ(input.PrimaryPointerPosition(), Vector2(50, 50));
}

TEST(InputMultiTouch, WhenOffOnlyTheFirstFingerCounts) {
  enginetest::HeadlessApp h;
  Input& input = Input::Of(*h.app);
  // Switched off before the first press, so the extra finger is filtered from the moment it lands.
  input.SetMultiTouchEnabled(false);

  RunFrame(h, {Down(1, 1, 1)});
  RunFrame(h, {Down(2, 9, 9), Move(2, 8, 8)});
  EXPECT_EQ(Describe(Observe(input)), "1:Stationary");
  RunFrame(h, {Up(1)});
  EXPECT_EQ(Describe(Observe(input)), "1:Ended");
  // The ignored finger stays ignored while it is down, even with the first one gone.
  RunFrame(h, {Move(2, 7, 7)});
  EXPECT_EQ(input.TouchCount(), 0u);
  // Finger 2 has to lift before finger 3 presses; the new press then finds the screen empty and is
  // accepted.
  RunFrame(h, {Up(2)});
  RunFrame(h, {Down(3, 4, 4)});
  EXPECT_EQ(Describe(Observe(input)), "3:Began");
}

// After focus is lost no release may ever arrive, so the loss itself has to end the touches and
// keys. A touch that has not yet been shown still gets its Began frame first, just as a quick tap
// does.
TEST(InputFocus, LosingFocusCancelsTouchesAndReleasesKeys) {
  enginetest::HeadlessApp h;
  Input& input = Input::Of(*h.app);

  RunFrame(h, {Down(1), KeyDown(SDLK_ESCAPE)});
  RunFrame(h, {Down(2), AppEvent(AppEventType::FocusLost)});
  // Finger 2 landed this very frame: it shows as Began now and Canceled next frame.
  EXPECT_EQ(Describe(Observe(input)), "1:Canceled 2:Began");
  // No KeyUp event was pushed; the release comes from the focus loss alone.
  EXPECT_TRUE(input.GetKeyUp(SDLK_ESCAPE));
  EXPECT_FALSE(input.GetKey(SDLK_ESCAPE));
  RunFrame(h, {});
  EXPECT_EQ(Describe(Observe(input)), "2:Canceled");
  RunFrame(h, {});
  EXPECT_EQ(input.TouchCount(), 0u);
}

// Per frame: GetKeyDown, GetKey, GetKeyUp for Escape.
using KeyState = std::tuple<bool, bool, bool>;

// Works like PhaseCase: `expected` sets the number of frames, and missing script entries count as
// empty frames.
struct KeyCase {
  const char* name;
  std::vector<Events> frames;
  std::vector<KeyState> expected;
};

// Failures name the case rather than dumping its bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class InputKeyScripts : public ::testing::TestWithParam<KeyCase> {};

TEST_P(InputKeyScripts, DownHeldUpFollowTheScript) {
  const KeyCase& c = GetParam();
  enginetest::HeadlessApp h;
  Input& input = Input::Of(*h.app);
  for (std::size_t i = 0; i < c.expected.size(); ++i) {
    RunFrame(h, i < c.frames.size() ? c.frames[i] : Events{});
    // The order must match KeyState, since three bools in the wrong order would still compile.
    KeyState got{input.GetKeyDown(SDLK_ESCAPE), input.GetKey(SDLK_ESCAPE), input.GetKeyUp(SDLK_ESCAPE)};
    EXPECT_EQ(got, c.expected[i]) << "frame " << i << " (down, held, up)";
    // Another key is never touched by Escape's events.
    EXPECT_FALSE(input.GetKey(SDLK_SPACE) || input.GetKeyDown(SDLK_SPACE) || input.GetKeyUp(SDLK_SPACE));
  }
}

// Keys are spread over frames the way touches are. With KeyUp and KeyDown in one frame, that frame
// shows only the release, the next shows the new press and the one after shows it held. A second
// KeyDown while the key is held gives no new press, and a KeyUp for a key that is not down gives
// no release.
INSTANTIATE_TEST_SUITE_P(
    Input, InputKeyScripts,
    ::testing::Values(
        KeyCase{"PressHoldRelease",
                {{KeyDown(SDLK_ESCAPE)}, {}, {KeyUp(SDLK_ESCAPE)}},
                {{true, true, false}, {false, true, false}, {false, false, true}, {false, false, false}}},
        KeyCase{"TapInsideOneFrame",
                {{KeyDown(SDLK_ESCAPE), KeyUp(SDLK_ESCAPE)}},
                {{true, true, false}, {false, false, true}, {false, false, false}}},
        KeyCase{"RepeatedDownIsNotANewPress",
                {{KeyDown(SDLK_ESCAPE)}, {KeyDown(SDLK_ESCAPE)}, {KeyUp(SDLK_ESCAPE)}},
                {{true, true, false}, {false, true, false}, {false, false, true}}},
        KeyCase{"ReleaseAndPressInOneFrame",
                {{KeyDown(SDLK_ESCAPE)}, {KeyUp(SDLK_ESCAPE), KeyDown(SDLK_ESCAPE)}},
                {{true, true, false}, {false, false, true}, {true, true, false}, {false, true, false}}},
        KeyCase{"StrayReleaseIsIgnored", {{KeyUp(SDLK_ESCAPE)}}, {{false, false, false}, {false, false, false}}}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST(InputKeys, AnyKeyDownAndSeveralKeysAtOnce) {
  enginetest::HeadlessApp h;
  Input& input = Input::Of(*h.app);
  RunFrame(h, {KeyDown(SDLK_a), KeyDown(SDLK_SPACE)});
  EXPECT_TRUE(input.AnyKeyDown());
  EXPECT_TRUE(input.GetKeyDown(SDLK_a));
  EXPECT_TRUE(input.GetKeyDown(SDLK_SPACE));
  RunFrame(h, {KeyUp(SDLK_a)});
  // Space is still held here, so AnyKeyDown() reports presses of the current frame and not keys
  // that are being held.
  EXPECT_FALSE(input.AnyKeyDown());
  EXPECT_TRUE(input.GetKeyUp(SDLK_a));
  EXPECT_TRUE(input.GetKey(SDLK_SPACE));
}

TEST(InputText, TypedTextLastsOneFrame) {
  enginetest::HeadlessApp h;
  Input& input = Input::Of(*h.app);
  // Texts of one frame are joined in the order they arrive, and the multi-byte one must come
  // through byte for byte.
  RunFrame(h, {Text("a"), Text("\xC3\xA9")});
  EXPECT_EQ(input.InputString(), "a\xC3\xA9");
  RunFrame(h, {});
  EXPECT_EQ(input.InputString(), "");
}

// Input::Of() is not called before the frames run, so the first request comes from the probe's
// update, when the press has already been queued and its frame is under way. It must still show as
// Began and not be missed or appear a frame late.
TEST(InputOf, FirstAskedMidFrameStillSeesThatFrame) {
  std::vector<std::string> journal;  // outlives the application, whose teardown still writes to it
  enginetest::HeadlessApp h;
  auto& probe = h.scene().CreateObject("probe").AddComponent<enginetest::Recorder>(&journal, "probe");
  std::vector<std::string> seen;
  probe.onUpdate = [&](enginetest::Recorder& r) {
    Input& input = Input::Of(r.app());
    seen.push_back(Describe(Observe(input)));
  };
  h.backend->Push(Down(1));
  h.Frames(2);
  ASSERT_NE(h.app->GetSystem<Input>(), nullptr);
  // Of() registers its instance as a system of the application, so both ways of asking must lead
  // to the same object.
  EXPECT_EQ(&Input::Of(*h.app), h.app->GetSystem<Input>());
  EXPECT_EQ(seen, (std::vector<std::string>{"1:Began", "1:Stationary"}));
}

}  // namespace
}  // namespace engine
