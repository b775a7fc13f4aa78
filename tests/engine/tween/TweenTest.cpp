/*
 * Checks the easing curves and the tween system by stepping a headless Application one frame at a
 * time and comparing values with hand-computed ones. The curve tests call EaseValue directly. The
 * tween tests create an object, start a tween through TweenSystem::Of(app), step, then look at the
 * target, the Tween handle and the completion counter. The expected frame numbers rest on a step
 * of 1/60 s, so 0.2 s ends on frame 12. Counters and handles captured by callbacks live in the
 * test body and must stay alive for as long as the application steps.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/log/Log.h"
#include "engine/loop/Application.h"
#include "engine/loop/HeadlessBackend.h"
#include "engine/math/Mathf.h"
#include "engine/object/Scene.h"
#include "engine/object/SceneManager.h"
#include "engine/tween/Ease.h"
#include "engine/tween/TweenSystem.h"

namespace engine {
namespace {

// The endpoint and continuity tests loop over this list, so an ease left out of it escapes both.
// Failures print the enum's integer value.
constexpr std::array kAllEases = {
    Ease::Linear, Ease::InSine, Ease::OutSine, Ease::InOutSine, Ease::InQuad,
    Ease::OutQuad, Ease::InOutQuad, Ease::InCubic, Ease::OutCubic, Ease::InOutCubic,
    Ease::InBack, Ease::OutBack, Ease::InOutBack, Ease::OutBounce,
};

// The curves excused from the range and forward-only checks, because they leave 0..1 by design.
bool Overshoots(Ease e) { return e == Ease::InBack || e == Ease::OutBack || e == Ease::InOutBack; }

// Nine significant digits are enough to tell any two floats apart, so an Exactly failure by one
// bit still prints two different numbers.
std::string Text(Vector3 v) {
  std::ostringstream out;
  out << std::setprecision(9) << "(" << v.x << ", " << v.y << ", " << v.z << ")";
  return out.str();
}

// Bit for bit: a tween that ends "almost" on its target leaves puck and paddles a hair off.
::testing::AssertionResult Exactly(Vector3 actual, Vector3 expected) {
  // Stricter than ==: 0.0f and -0.0f compare equal as floats but have different bits, so they fail
  // here.
  if (std::bit_cast<uint32_t>(actual.x) == std::bit_cast<uint32_t>(expected.x) &&
      std::bit_cast<uint32_t>(actual.y) == std::bit_cast<uint32_t>(expected.y) &&
      std::bit_cast<uint32_t>(actual.z) == std::bit_cast<uint32_t>(expected.z)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << Text(actual) << " is not exactly " << Text(expected);
}

::testing::AssertionResult Near(Vector3 actual, Vector3 expected, float tolerance = 1e-5f) {
  // The tolerance applies to each axis separately, not to the distance. A NaN on any axis makes
  // its comparison false and so fails.
  if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance &&
      std::fabs(actual.z - expected.z) <= tolerance) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << Text(actual) << " is not within " << tolerance << " of " << Text(expected);
}

// A stand-in for a sprite renderer. Writes are counted outside the component so a test can
// tell whether anything touched it after it was destroyed.
class FakeSprite final : public Component, public IAlphaTarget {
  ENGINE_COMPONENT(FakeSprite)

 public:
  float Alpha() const override { return alpha; }
  void SetAlpha(float a) override {
    alpha = a;
    if (writes != nullptr) ++*writes;
  }
  float alpha = 1.0f;
  // Not owned. The int must outlive the component, and null means the writes go uncounted.
  int* writes = nullptr;
};

// Kills its tween when destroyed, as game code cleaning up after itself does.
class TweenOwner final : public Component {
  ENGINE_COMPONENT(TweenOwner)

 public:
  void OnDestroy() override {
    // Kill comes before the IsActive read, so the flag records what the handle reports after the
    // kill, not before it.
    tween.Kill();
    if (sawActive != nullptr) *sawActive = tween.IsActive();
  }
  Tween tween;
  bool* sawActive = nullptr;
};

constexpr Vector3 kOrigin{0.0f, 0.0f, 0.0f};

// googletest builds a new fixture for each test, so each one gets its own application, scene and
// tween system, with the random seed fixed at 1.
class TweenTest : public ::testing::Test {
 protected:
  // The position is in the parent's space. Without a parent it is also the world position, which
  // is why tests can compare it with Position() directly.
  Transform& Spawn(const char* name, Vector3 at = kOrigin, Transform* parent = nullptr) {
    Transform& t = engine::SceneManager::Of(app).Active().CreateObject(name, parent).transform();
    t.SetLocalPosition(at);
    return t;
  }
  void Steps(int frames) {
    for (int i = 0; i < frames; ++i) app.Step();
  }

  Application app{std::make_unique<HeadlessBackend>(), 1};
};

// --- Ease ---

TEST(EaseTest, EveryEaseStartsAtZeroAndEndsAtOneExactly) {
  for (Ease e : kAllEases) {
    SCOPED_TRACE(static_cast<int>(e));
    // Compared without tolerance: a tween can only land on its exact target if the curve returns
    // exactly 1 at the end.
    EXPECT_EQ(EaseValue(e, 0.0f), 0.0f);
    EXPECT_EQ(EaseValue(e, 1.0f), 1.0f);
    // Outside 0..1 the curve holds its ends rather than extrapolating.
    EXPECT_EQ(EaseValue(e, -0.5f), 0.0f);
    EXPECT_EQ(EaseValue(e, 1.5f), 1.0f);
    // NaN counts as the start of the curve, so a bad time cannot spread NaN into a position or an
    // alpha.
    EXPECT_EQ(EaseValue(e, std::numeric_limits<float>::quiet_NaN()), 0.0f);
  }
}

TEST(EaseTest, KnownValues) {
  struct Case {
    Ease ease;
    float t;
    float expected;
  };
  // The back curves are t³(c + 1) - t²c. At 0.5 that is 0.125 * 2.70158 - 0.25 * 1.70158 =
  // -0.0877. The in-out version uses the larger c2 because its halves are drawn at half height,
  // which would otherwise halve the overshoot too.
  const float c = 1.70158f;
  const float c2 = c * 1.525f;
  // An in-out ease plays the in curve at double speed and half height up to the middle: InOutCubic
  // at 0.25 is 0.5 * 0.5³ = 0.0625. The second half mirrors it, so InOutQuad at 0.75 is 1 - 0.125
  // = 0.875.
  const Case cases[] = {
      {Ease::Linear, 0.25f, 0.25f},
      {Ease::InSine, 0.5f, 1.0f - std::sqrt(0.5f)},
      {Ease::OutSine, 0.5f, std::sqrt(0.5f)},
      {Ease::InOutSine, 0.25f, 0.5f * (1.0f - std::sqrt(0.5f))},
      {Ease::InQuad, 0.5f, 0.25f},
      {Ease::OutQuad, 0.5f, 0.75f},
      {Ease::InOutQuad, 0.25f, 0.125f},
      {Ease::InOutQuad, 0.75f, 0.875f},
      {Ease::InCubic, 0.5f, 0.125f},
      {Ease::OutCubic, 0.5f, 0.875f},
      {Ease::InOutCubic, 0.25f, 0.0625f},
      {Ease::InBack, 0.5f, 0.125f * (c + 1.0f) - 0.25f * c},          // -0.0877: below the start
      {Ease::OutBack, 0.5f, 1.0f - 0.125f * (c + 1.0f) + 0.25f * c},  // 1.0877: past the end
      {Ease::InOutBack, 0.25f, 0.5f * 0.25f * ((c2 + 1.0f) * 0.5f - c2)},
      {Ease::OutBounce, 0.5f, 0.765625f},
      {Ease::OutBounce, 0.85f, 0.9451563f},  // third arc
      {Ease::OutBounce, 0.95f, 0.9845313f},  // last arc
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(static_cast<int>(k.ease));
    EXPECT_NEAR(EaseValue(k.ease, k.t), k.expected, 1e-6f) << "t = " << k.t;
  }
}

TEST(EaseTest, BackEasesOvershootByAboutTenPercent) {
  // Each extreme starts at the curve's own end value, so only a real overshoot can move it.
  // InBack, for example, is lowest near t = 0.42, at about -0.1.
  float inLow = 0.0f, outHigh = 1.0f, inOutLow = 0.0f, inOutHigh = 1.0f;
  for (int i = 0; i <= 1000; ++i) {
    float t = static_cast<float>(i) / 1000.0f;
    inLow = std::min(inLow, EaseValue(Ease::InBack, t));
    outHigh = std::max(outHigh, EaseValue(Ease::OutBack, t));
    inOutLow = std::min(inOutLow, EaseValue(Ease::InOutBack, t));
    inOutHigh = std::max(inOutHigh, EaseValue(Ease::InOutBack, t));
  }
  EXPECT_NEAR(inLow, -0.1f, 0.005f);
  EXPECT_NEAR(outHigh, 1.1f, 0.005f);
  EXPECT_NEAR(inOutLow, -0.1f, 0.005f);
  EXPECT_NEAR(inOutHigh, 1.1f, 0.005f);
}

TEST(EaseTest, OutEasesMirrorInEasesAndInOutEasesAreSymmetric) {
  const std::pair<Ease, Ease> mirrors[] = {
      {Ease::InSine, Ease::OutSine}, {Ease::InQuad, Ease::OutQuad},
      {Ease::InCubic, Ease::OutCubic}, {Ease::InBack, Ease::OutBack}};
  const Ease symmetric[] = {Ease::Linear, Ease::InOutSine, Ease::InOutQuad, Ease::InOutCubic, Ease::InOutBack};
  for (int i = 0; i <= 100; ++i) {
    float t = static_cast<float>(i) / 100.0f;
    for (auto [in, out] : mirrors) {
      // The out curve is the in curve turned half a circle: OutQuad at 0.25 is 1 - 0.75² = 0.4375.
      // The tolerance covers the rounding of 1 - t.
      EXPECT_NEAR(EaseValue(out, t), 1.0f - EaseValue(in, 1.0f - t), 2e-6f) << static_cast<int>(out) << " at " << t;
    }
    for (Ease e : symmetric) {
      // Symmetry about the midpoint. At t = 0.5 both sides read the same point, which pins the
      // curve to 0.5 there.
      EXPECT_NEAR(EaseValue(e, 1.0f - t), 1.0f - EaseValue(e, t), 2e-6f) << static_cast<int>(e) << " at " << t;
    }
  }
}

TEST(EaseTest, CurvesHaveNoJumpsAndOnlyBackEasesLeaveTheRange) {
  // The piecewise curves (InOut halves, bounce arcs) must meet where they join.
  const int n = 10000;
  for (Ease e : kAllEases) {
    SCOPED_TRACE(static_cast<int>(e));
    float previous = EaseValue(e, 0.0f);
    for (int i = 1; i <= n; ++i) {
      float value = EaseValue(e, static_cast<float>(i) / n);
      // With steps of 0.0001 this limit allows a slope of up to 20, so a smooth curve passes and a
      // gap of 0.002 or more between pieces does not. ASSERT ends the test at the first bad sample
      // instead of reporting thousands.
      ASSERT_LT(std::fabs(value - previous), 0.002f) << "jump at t = " << static_cast<float>(i) / n;
      if (!Overshoots(e)) {
        // There is no tolerance here: even a rounding error that puts a value just above 1 counts
        // as leaving the range.
        ASSERT_GE(value, 0.0f);
        ASSERT_LE(value, 1.0f);
        // Everything but the bounce only moves forward.
        if (e != Ease::OutBounce) {
          ASSERT_GE(value, previous) << "t = " << static_cast<float>(i) / n;
        }
      }
      previous = value;
    }
  }
}

// --- Tweens ---

TEST_F(TweenTest, MoveReachesItsTargetExactlyAtItsDurationAndCompletesOnce) {
  Transform& puck = Spawn("puck", {0.5f, -1.0f, 0.0f});
  const Vector3 to{1.0f, 2.0f, 0.0f};
  int completed = 0;
  Vector3 seenByCallback;
  Tween tween = engine::TweenSystem::Of(app).Move(puck, to, 0.3f).OnComplete([&] {
    ++completed;
    seenByCallback = puck.Position();
  });
  EXPECT_TRUE(Exactly(puck.Position(), {0.5f, -1.0f, 0.0f})) << "nothing moves before the first frame";

  Steps(9);  // half the time; the default ease is OutQuad, three quarters of the way
  EXPECT_TRUE(Near(puck.Position(), {0.5f + 0.5f * 0.75f, -1.0f + 3.0f * 0.75f, 0.0f}));

  Steps(8);  // one frame short
  // At 17/18 of the time OutQuad still has (1/18)² = 0.0031 of the way to go, about 0.009 on y,
  // well above the tolerance.
  EXPECT_FALSE(Near(puck.Position(), to, 1e-4f));
  EXPECT_TRUE(tween.IsActive());
  EXPECT_EQ(completed, 0);

  Steps(1);
  EXPECT_TRUE(Exactly(puck.Position(), to));
  EXPECT_EQ(completed, 1);
  EXPECT_TRUE(Exactly(seenByCallback, to)) << "the callback runs after the final value is set";
  EXPECT_FALSE(tween.IsActive());
  EXPECT_EQ(engine::TweenSystem::Of(app).ActiveCount(), 0u);

  puck.SetPosition({7.0f, 7.0f, 0.0f});
  Steps(30);
  EXPECT_EQ(completed, 1);
  EXPECT_TRUE(Exactly(puck.Position(), {7.0f, 7.0f, 0.0f})) << "a finished tween lets go of its target";
}

TEST_F(TweenTest, MoveWorksInWorldSpaceAndLocalMoveInTheParentsSpace) {
  Transform& table = Spawn("table", {10.0f, 0.0f, 0.0f});
  // With the table at x = 10 and scaled by 2, local x = 1 lies at world 10 + 2 * 1 = 12, and world
  // (4, 4) is local ((4 - 10) / 2, 4 / 2) = (-3, 2).
  table.SetLocalScale({2.0f, 2.0f, 1.0f});
  Transform& local = Spawn("local", kOrigin, &table);
  Transform& world = Spawn("world", kOrigin, &table);

  engine::TweenSystem::Of(app).LocalMove(local, {1.0f, 0.0f, 0.0f}, 0.2f);
  engine::TweenSystem::Of(app).Move(world, {4.0f, 4.0f, 0.0f}, 0.2f);
  Steps(12);

  // Exact, because the local value is the one the tween sets. The other three checks go through
  // the parent's transform and get a tolerance for rounding.
  EXPECT_TRUE(Exactly(local.LocalPosition(), {1.0f, 0.0f, 0.0f}));
  EXPECT_TRUE(Near(local.Position(), {12.0f, 0.0f, 0.0f}));
  EXPECT_TRUE(Near(world.Position(), {4.0f, 4.0f, 0.0f}));
  EXPECT_TRUE(Near(world.LocalPosition(), {-3.0f, 2.0f, 0.0f}));
}

TEST_F(TweenTest, ScaleFadeAndFloatTweensReachTheirEndValues) {
  Transform& paddle = Spawn("paddle");
  auto& sprite = paddle.gameObject().AddComponent<FakeSprite>();
  float value = 0.0f;
  int completed = 0;
  // One counter serves all three tweens. The lambda captures it by reference, so copies of the
  // lambda still add to the same int.
  auto done = [&] { ++completed; };
  engine::TweenSystem::Of(app).LocalScale(paddle, {2.0f, 3.0f, 1.0f}, 0.2f).OnComplete(done);
  engine::TweenSystem::Of(app).Fade(sprite, 0.25f, 0.2f).OnComplete(done);
  engine::TweenSystem::Of(app).Float(paddle.gameObject(), 10.0f, 20.0f, 0.2f, [&](float v) { value = v; }).OnComplete(done);

  Steps(6);  // halfway, OutQuad: 0.75
  // A new object has scale 1, so three quarters of the way to (2, 3, 1) is (1.75, 2.5, 1). Alpha
  // goes from 1 towards 0.25, a distance of 0.75, and so reaches 1 - 0.5625 = 0.4375.
  EXPECT_TRUE(Near(paddle.LocalScale(), {1.75f, 2.5f, 1.0f}));
  EXPECT_NEAR(sprite.alpha, 1.0f - 0.75f * 0.75f, 1e-5f);
  EXPECT_NEAR(value, 17.5f, 1e-4f);
  EXPECT_EQ(completed, 0);

  Steps(6);
  EXPECT_TRUE(Exactly(paddle.LocalScale(), {2.0f, 3.0f, 1.0f}));
  EXPECT_EQ(sprite.alpha, 0.25f);
  EXPECT_EQ(value, 20.0f);
  EXPECT_EQ(completed, 3);
}

TEST_F(TweenTest, FadeOfAComponentWithoutAlphaIsRefused) {
  Transform& wall = Spawn("wall");
  // The capture must exist before the Fade call, or the error would be logged before anyone
  // listens.
  LogCapture log;
  Tween tween = engine::TweenSystem::Of(app).Fade(wall, 0.0f, 0.2f);
  // A refusal still returns a handle, only an inactive one, so callers can go on chaining calls on
  // it.
  EXPECT_FALSE(tween.IsActive());
  EXPECT_EQ(engine::TweenSystem::Of(app).ActiveCount(), 0u);
  EXPECT_EQ(log.Count(LogLevel::Error, "wall"), 1);
}

TEST_F(TweenTest, DelayHoldsTheTweenAndTheStartIsReadWhenItEnds) {
  Transform& puck = Spawn("puck");
  int completed = 0;
  // The 0.1 s delay takes 6 frames and the move another 12, so everything ends on frame 18. Linear
  // keeps the halfway value easy to work out.
  engine::TweenSystem::Of(app).Move(puck, {9.0f, 0.0f, 0.0f}, 0.2f).SetEase(Ease::Linear).SetDelay(0.1f).OnComplete([&] {
    ++completed;
  });
  Steps(3);
  EXPECT_TRUE(Exactly(puck.Position(), kOrigin));
  // Something else moves the puck while the tween waits; the tween must start from there.
  puck.SetPosition({5.0f, 1.0f, 0.0f});
  Steps(2);
  EXPECT_TRUE(Exactly(puck.Position(), {5.0f, 1.0f, 0.0f}));

  Steps(1);  // the delay ends on frame 6
  EXPECT_TRUE(Near(puck.Position(), {5.0f, 1.0f, 0.0f}));
  Steps(6);  // half of the 0.2 s
  // Halfway from (5, 1) to (9, 0). Had the start been read when the tween was created, this would
  // be (4.5, 0).
  EXPECT_TRUE(Near(puck.Position(), {7.0f, 0.5f, 0.0f}));
  Steps(5);
  EXPECT_EQ(completed, 0);
  Steps(1);  // delay plus duration: frame 18
  EXPECT_TRUE(Exactly(puck.Position(), {9.0f, 0.0f, 0.0f}));
  EXPECT_EQ(completed, 1);
}

TEST(TweenTimeTest, ScaledTweensFollowTheTimeScaleAndUnscaledOnesIgnoreIt) {
  struct Case {
    float timeScale;
    int scaledDoneAt;  // frame, or 0 for never within the run
  };
  // A 0.2 s tween needs 0.2 * 60 / timeScale frames: 24 at half speed, 6 at double. At scale 0 its
  // time never advances.
  const Case cases[] = {{0.0f, 0}, {0.5f, 24}, {1.0f, 12}, {2.0f, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timeScale);
    Application app(std::make_unique<HeadlessBackend>(), 1);
    Transform& scaled = engine::SceneManager::Of(app).Active().CreateObject("scaled").transform();
    Transform& unscaled = engine::SceneManager::Of(app).Active().CreateObject("unscaled").transform();
    int scaledDoneAt = 0, unscaledDoneAt = 0, frame = 0;
    // The callbacks read frame by reference. The loop sets it before each Step, so they record the
    // 1-based number of the frame they finished in.
    engine::TweenSystem::Of(app).Move(scaled, {1.0f, 0.0f, 0.0f}, 0.2f).OnComplete([&] { scaledDoneAt = frame; });
    engine::TweenSystem::Of(app).Move(unscaled, {1.0f, 0.0f, 0.0f}, 0.2f).SetUnscaled().OnComplete([&] { unscaledDoneAt = frame; });
    // Set after the tweens were created, so the scale has to be applied while stepping, not baked
    // into the duration.
    app.SetTimeScale(c.timeScale);
    for (frame = 1; frame <= 40; ++frame) app.Step();

    EXPECT_EQ(scaledDoneAt, c.scaledDoneAt);
    EXPECT_EQ(unscaledDoneAt, 12);
    EXPECT_TRUE(Exactly(unscaled.Position(), {1.0f, 0.0f, 0.0f}));
    if (c.scaledDoneAt == 0) {
      EXPECT_TRUE(Exactly(scaled.Position(), kOrigin)) << "frozen at its start";
    }
  }
}

TEST(TweenTargetTest, TweenDiesSilentlyWithItsTarget) {
  enum class Kind { Move, MoveInDelay, FadeComponentOnly, Float };
  for (Kind kind : {Kind::Move, Kind::MoveInDelay, Kind::FadeComponentOnly, Kind::Float}) {
    SCOPED_TRACE(static_cast<int>(kind));
    Application app(std::make_unique<HeadlessBackend>(), 1);
    GameObject& object = engine::SceneManager::Of(app).Active().CreateObject("target");
    auto& sprite = object.AddComponent<FakeSprite>();
    // Kept outside the object because they are read after it is gone. writes counts both the
    // sprite's alpha changes and the calls to the Float setter.
    int writes = 0, completed = 0;
    sprite.writes = &writes;
    Tween tween;
    switch (kind) {
      case Kind::Move:
        tween = engine::TweenSystem::Of(app).Move(object.transform(), {3.0f, 0.0f, 0.0f}, 0.2f);
        break;
      case Kind::MoveInDelay:
        tween = engine::TweenSystem::Of(app).Move(object.transform(), {3.0f, 0.0f, 0.0f}, 0.2f).SetDelay(1.0f);
        break;
      case Kind::FadeComponentOnly:
        tween = engine::TweenSystem::Of(app).Fade(sprite, 0.0f, 0.2f);
        break;
      case Kind::Float:
        tween = engine::TweenSystem::Of(app).Float(object, 0.0f, 1.0f, 0.2f, [&](float) { ++writes; });
        break;
    }
    // Attached through the stored handle, so one line serves all four kinds, whether or not they
    // are still in their delay.
    tween.OnComplete([&] { ++completed; });
    app.Step();
    app.Step();
    if (kind == Kind::FadeComponentOnly) {
      // Here the object survives, which shows that a fade is bound to the component it was given
      // and not just to its object.
      Destroy(sprite);
    } else {
      Destroy(object);
    }
    app.Step();  // destruction happens at the end of this frame
    EXPECT_FALSE(tween.IsActive());
    EXPECT_EQ(engine::TweenSystem::Of(app).ActiveCount(), 0u);
    // Taken after the destruction, since the last frame may still have written before the target
    // went. From here on the count must not move.
    const int writesWhenGone = writes;

    tween.SetEase(Ease::Linear).Kill(true);  // on a dead target this must not write or call back
    // The longest case is 1 s of delay plus 0.2 s, or 72 frames, so 80 more would show a tween
    // that had survived.
    for (int i = 0; i < 80; ++i) app.Step();
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(writes, writesWhenGone);
    if (kind == Kind::FadeComponentOnly) {
      EXPECT_NE(engine::SceneManager::Of(app).Active().Find("target"), nullptr) << "only the component went";
    }
  }
}

// Offsets from the start at every frame of a 0.5 s shake (30 frames).
struct ShakeRun {
  // Entry i holds the offset after frame i + 1, so the entry for frame 30 is offsets[29].
  std::vector<Vector3> offsets;
  Vector3 end;
  int completed = 0;
};

// Runs one shake in a new application, so the result depends only on the arguments and no random
// state carries over between runs. With the fixed 10 and a duration of 0.5 s, the tests expect
// five shakes.
ShakeRun RunShake(uint64_t seed, Vector3 start, float duration, Vector3 strength, float randomness, bool fadeOut,
                  int frames) {
  Application app(std::make_unique<HeadlessBackend>(), seed);
  Transform& t = engine::SceneManager::Of(app).Active().CreateObject("camera").transform();
  t.SetLocalPosition(start);
  ShakeRun run;
  // The callback refers to the local run, so it may only fire while the loop below is stepping,
  // before the function returns.
  engine::TweenSystem::Of(app).ShakePosition(t, duration, strength, 10, randomness, fadeOut).OnComplete([&] { ++run.completed; });
  for (int i = 0; i < frames; ++i) {
    app.Step();
    run.offsets.push_back(t.LocalPosition() - start);
  }
  run.end = t.LocalPosition();
  return run;
}

TEST(TweenShakeTest, ShakeEndsExactlyWhereItStartedAndStaysWithinStrength) {
  const Vector3 start{3.0f, -2.0f, 0.5f};
  const Vector3 strength{0.4f, 0.2f, 0.0f};
  // Ten frames more than the shake needs, so the end position also shows that nothing moves the
  // target afterwards.
  ShakeRun run = RunShake(1, start, 0.5f, strength, 90.0f, true, 40);

  EXPECT_TRUE(Exactly(run.end, start));
  // Adding start back is exact here: if the position equals start bit for bit, the stored offset
  // is zero.
  EXPECT_TRUE(Exactly(run.offsets[29] + start, start)) << "back on frame 30, when the shake ends";
  EXPECT_EQ(run.completed, 1);
  float largest = 0.0f;
  for (std::size_t i = 0; i < 30; ++i) {
    const Vector3 d = run.offsets[i];
    SCOPED_TRACE(i);
    EXPECT_LE(std::fabs(d.x), strength.x + 1e-6f);
    EXPECT_LE(std::fabs(d.y), strength.y + 1e-6f);
    EXPECT_EQ(d.z, 0.0f);
    // Five shakes, one every sixth of the time, each no bigger than the time left: so the
    // offset never exceeds what remains plus one sixth.
    const float size = std::hypot(d.x / strength.x, d.y / strength.y);
    // On frame 15 half the time is left, so the limit is 0.5 + 0.167 = 0.667 of full strength.
    const float progress = static_cast<float>(i + 1) / 30.0f;
    EXPECT_LE(size, 1.0f - progress + 1.0f / 6.0f + 1e-4f);
    largest = std::max(largest, size);
  }
  EXPECT_GT(largest, 0.5f) << "the shake barely moved";
}

TEST(TweenShakeTest, ShakeKilledCompletingPutsTheTargetBackAtItsStart) {
  Application app(std::make_unique<HeadlessBackend>(), 1);
  Transform& camera = engine::SceneManager::Of(app).Active().CreateObject("camera").transform();
  const Vector3 start{0.25f, 7.0f, -1.0f};
  camera.SetLocalPosition(start);
  Tween midway = engine::TweenSystem::Of(app).ShakePosition(camera, 1.0f, 0.5f);
  for (int i = 0; i < 7; ++i) app.Step();
  ASSERT_FALSE(Near(camera.LocalPosition(), start, 1e-3f)) << "mid-shake";
  // Completing a shake means going to its end value, which is the start it recorded and not some
  // separate target.
  midway.Kill(true);
  EXPECT_TRUE(Exactly(camera.LocalPosition(), start));

  // Killed while still waiting: it never read a start, and must not invent one.
  Tween waiting = engine::TweenSystem::Of(app).ShakePosition(camera, 1.0f, 0.5f).SetDelay(1.0f);
  app.Step();
  waiting.Kill(true);
  EXPECT_TRUE(Exactly(camera.LocalPosition(), start));
}

// A randomness of 0 must give straight back-and-forth motion, while 180 allows any direction.
TEST(TweenShakeTest, EachShakeTurnsBackWithinTheRandomness) {
  // Without fade each of the five shakes reaches full strength, on frames 5, 10, 15, 20, 25.
  for (float randomness : {0.0f, 30.0f, 180.0f}) {
    SCOPED_TRACE(randomness);
    ShakeRun run = RunShake(3, {1.0f, 1.0f, 0.0f}, 0.5f, {1.0f, 1.0f, 0.0f}, randomness, false, 30);
    std::vector<Vector3> peaks;
    // Five shakes plus the return split 30 frames into six parts of 5, so the peaks fall on
    // multiples of 5 and frame 30 is left for the way home.
    for (int frame = 5; frame <= 25; frame += 5) {
      Vector3 d = run.offsets[static_cast<std::size_t>(frame - 1)];
      EXPECT_NEAR(d.Magnitude(), 1.0f, 1e-3f) << "frame " << frame;
      peaks.push_back(d.Normalized());
    }
    float widest = 0.0f;
    for (std::size_t k = 1; k < peaks.size(); ++k) {
      // The angle between this peak and the exact opposite of the last one, so a perfect reversal
      // measures 0. Rounding can push the dot product of two unit vectors just past 1, where acos
      // returns NaN, hence the clamp.
      float turn = std::acos(std::clamp(Vector3::Dot(peaks[k], -peaks[k - 1]), -1.0f, 1.0f)) * Mathf::Rad2Deg;
      EXPECT_LE(turn, randomness + 0.5f) << "shake " << k;
      widest = std::max(widest, turn);
    }
    if (randomness > 0.0f) {
      // Without this lower bound, a shake that ignored randomness and always reversed exactly
      // would pass the upper one.
      EXPECT_GT(widest, 1.0f) << "directions never varied";
    }
  }
}

TEST(TweenShakeTest, ShakeRepeatsWithTheSameSeed) {
  auto trajectory = [](uint64_t seed) {
    Application app(std::make_unique<HeadlessBackend>(), seed);
    Transform& t = engine::SceneManager::Of(app).Active().CreateObject("camera").transform();
    // x and y are stored alternately, two entries a frame. The camera starts at the origin, so the
    // positions are also the offsets.
    std::vector<float> xy;
    engine::TweenSystem::Of(app).ShakePosition(t, 0.4f, 0.3f);
    for (int i = 0; i < 24; ++i) {
      app.Step();
      xy.push_back(t.LocalPosition().x);
      xy.push_back(t.LocalPosition().y);
      EXPECT_EQ(t.LocalPosition().z, 0.0f);
    }
    return xy;
  };
  const std::vector<float> first = trajectory(42);
  // Vector equality compares every float without tolerance, so a single differing frame breaks the
  // repeat.
  EXPECT_EQ(trajectory(42), first);
  EXPECT_NE(trajectory(43), first);
  // A single strength shakes both axes.
  auto largest = [&](std::size_t axis) {
    float m = 0.0f;
    // Starting at the axis and stepping by 2 picks out x for axis 0 and y for axis 1.
    for (std::size_t i = axis; i < first.size(); i += 2) m = std::max(m, std::fabs(first[i]));
    return m;
  };
  EXPECT_GT(largest(0), 0.01f);
  EXPECT_GT(largest(1), 0.01f);
  EXPECT_LE(largest(0), 0.3f + 1e-6f);
  EXPECT_LE(largest(1), 0.3f + 1e-6f);
}

TEST(TweenKillTest, KillStopsWhereItIsOrCompletesAtTheEnd) {
  struct Case {
    bool inDelay;
    bool complete;
  };
  const Vector3 from{1.0f, 1.0f, 0.0f};
  const Vector3 to{4.0f, -2.0f, 0.0f};
  // All four combinations of running or waiting with stopping or completing. Unlike a shake, a
  // move knows its end from the beginning, so completing during the delay still jumps to it.
  for (Case c : {Case{false, false}, Case{false, true}, Case{true, false}, Case{true, true}}) {
    SCOPED_TRACE(std::string(c.inDelay ? "in delay" : "running") + (c.complete ? ", completing" : ""));
    Application app(std::make_unique<HeadlessBackend>(), 1);
    Transform& puck = engine::SceneManager::Of(app).Active().CreateObject("puck").transform();
    puck.SetPosition(from);
    int completed = 0;
    Tween tween = engine::TweenSystem::Of(app).Move(puck, to, 0.3f).SetDelay(c.inDelay ? 1.0f : 0.0f).OnComplete([&] { ++completed; });
    // Six frames are 0.1 s: a third of the way through the running tween's time, but still well
    // inside the 1 s delay.
    for (int i = 0; i < 6; ++i) app.Step();
    const Vector3 before = puck.Position();
    if (!c.inDelay) {
      EXPECT_FALSE(Near(before, from, 1e-3f)) << "the tween should be on its way";
    }

    tween.Kill(c.complete);
    EXPECT_FALSE(tween.IsActive());
    EXPECT_TRUE(Exactly(puck.Position(), c.complete ? to : before));
    EXPECT_EQ(completed, c.complete ? 1 : 0);

    tween.Kill(true);  // a second kill finds nothing to do
    // Delay and move together take 78 frames, so 90 would reveal a killed tween that kept running.
    for (int i = 0; i < 90; ++i) app.Step();
    EXPECT_TRUE(Exactly(puck.Position(), c.complete ? to : before));
    EXPECT_EQ(completed, c.complete ? 1 : 0);
  }
}

TEST_F(TweenTest, KillTweensOfStopsOnlyThatTargetsTweens) {
  Transform& a = Spawn("a");
  Transform& b = Spawn("b");
  auto& sprite = a.gameObject().AddComponent<FakeSprite>();
  int completedA = 0, completedB = 0;
  Tween moveA = engine::TweenSystem::Of(app).Move(a, {1.0f, 0.0f, 0.0f}, 0.2f).OnComplete([&] { ++completedA; });
  Tween scaleA = engine::TweenSystem::Of(app).LocalScale(a, {2.0f, 2.0f, 2.0f}, 0.2f).OnComplete([&] { ++completedA; });
  Tween fadeA = engine::TweenSystem::Of(app).Fade(sprite, 0.0f, 0.2f).OnComplete([&] { ++completedA; });
  Tween moveB = engine::TweenSystem::Of(app).Move(b, {0.0f, 1.0f, 0.0f}, 0.2f).OnComplete([&] { ++completedB; });
  app.Step();

  // Passing a component matches only tweens aimed at that component, so the sprite's fade on the
  // same object survives.
  EXPECT_EQ(engine::TweenSystem::Of(app).KillTweensOf(a), 2) << "the transform's own tweens";
  EXPECT_FALSE(moveA.IsActive());
  EXPECT_FALSE(scaleA.IsActive());
  EXPECT_TRUE(fadeA.IsActive());
  // Passing the object reaches its components' tweens as well. The two on the transform are
  // already dead, so only the fade is counted, and completing it sets the alpha to its end value.
  EXPECT_EQ(engine::TweenSystem::Of(app).KillTweensOf(a.gameObject(), /*complete=*/true), 1) << "the object's: the sprite's fade";
  EXPECT_EQ(sprite.alpha, 0.0f);
  // Only the completed fade reported back; the two plain kills ran no callback.
  EXPECT_EQ(completedA, 1);
  EXPECT_EQ(engine::TweenSystem::Of(app).KillTweensOf(a.gameObject()), 0);

  EXPECT_TRUE(moveB.IsActive());
  Steps(11);
  EXPECT_TRUE(Exactly(b.Position(), {0.0f, 1.0f, 0.0f}));
  EXPECT_EQ(completedB, 1);
  EXPECT_EQ(completedA, 1);
}

TEST_F(TweenTest, ANewTweenOnATargetRunsAlongsideEarlierOnes) {
  Transform& puck = Spawn("puck");
  int firstDone = 0, secondDone = 0;
  Tween first = engine::TweenSystem::Of(app).Move(puck, {1.0f, 0.0f, 0.0f}, 0.2f).OnComplete([&] { ++firstDone; });
  Tween second = engine::TweenSystem::Of(app).Move(puck, {0.0f, 5.0f, 0.0f}, 0.4f).OnComplete([&] { ++secondDone; });
  app.Step();
  EXPECT_TRUE(first.IsActive());
  EXPECT_TRUE(second.IsActive());
  // Frame 12 is the end of the 0.2 s tween. The 0.4 s one moves the same puck but has to carry on
  // to frame 24.
  Steps(11);
  EXPECT_EQ(firstDone, 1);
  EXPECT_EQ(secondDone, 0);
  EXPECT_EQ(engine::TweenSystem::Of(app).ActiveCount(), 1u);
  Steps(12);
  EXPECT_EQ(secondDone, 1);
  EXPECT_TRUE(Exactly(puck.Position(), {0.0f, 5.0f, 0.0f}));
}

TEST_F(TweenTest, CompletionCallbackCanChainANewTweenOnTheSameTarget) {
  Transform& puck = Spawn("puck");
  int firstDone = 0, secondDone = 0;
  Tween second;
  engine::TweenSystem::Of(app).Move(puck, {1.0f, 0.0f, 0.0f}, 0.1f).SetEase(Ease::Linear).OnComplete([&] {
    ++firstDone;
    // Stored in a handle outside the callback so the test can see whether a tween added during the
    // update is active. Both callbacks refer to locals of the test.
    second = engine::TweenSystem::Of(app).Move(puck, {1.0f, 3.0f, 0.0f}, 0.1f).SetEase(Ease::Linear).OnComplete([&] { ++secondDone; });
  });
  Steps(6);
  EXPECT_EQ(firstDone, 1);
  EXPECT_TRUE(second.IsActive());
  EXPECT_TRUE(Exactly(puck.Position(), {1.0f, 0.0f, 0.0f})) << "the chained tween starts moving next frame";
  // Three of the second tween's six frames, so linear y is 1.5. x stays at 1 only if the start was
  // read after the first tween had finished.
  Steps(3);
  EXPECT_TRUE(Near(puck.Position(), {1.0f, 1.5f, 0.0f})) << "it starts from where the first one ended";
  Steps(3);
  EXPECT_TRUE(Exactly(puck.Position(), {1.0f, 3.0f, 0.0f}));
  EXPECT_EQ(firstDone, 1);
  EXPECT_EQ(secondDone, 1);
}

TEST_F(TweenTest, CallbacksMayKillTweensAndDestroyObjectsDuringThePass) {
  Transform& a = Spawn("a");
  Transform& b = Spawn("b");
  Transform& c = Spawn("c");
  int bDone = 0, cDone = 0, chainedDone = 0;
  float chained = 0.0f;
  // All three handles are declared before any tween starts because the callback captures them by
  // reference. They are filled in by the time it first runs.
  Tween first;
  // Created after the first tween, so both run after it in the same pass.
  Tween tweenB;
  Tween tweenC;
  first = engine::TweenSystem::Of(app).Move(a, {1.0f, 0.0f, 0.0f}, 0.1f).OnComplete([&] {
    first.Kill(true);  // itself, already finished: nothing happens
    // Completes at once and nested: b jumps to its target and its own callback runs before this
    // line returns.
    tweenB.Kill(true);
    // Takes effect at the end of the frame, so c still exists for the rest of this pass and its
    // tween is gone when Step returns.
    Destroy(c.gameObject());
    engine::TweenSystem::Of(app)
        .Float(a.gameObject(), 0.0f, 1.0f, 0.1f, [&](float v) { chained = v; })
        .OnComplete([&] { ++chainedDone; });
  });
  tweenB = engine::TweenSystem::Of(app).Move(b, {0.0f, 2.0f, 0.0f}, 0.3f).OnComplete([&] { ++bDone; });
  tweenC = engine::TweenSystem::Of(app).Move(c, {0.0f, 0.0f, 2.0f}, 0.3f).OnComplete([&] { ++cDone; });

  Steps(6);
  EXPECT_TRUE(Exactly(b.Position(), {0.0f, 2.0f, 0.0f})) << "completed from inside the other callback";
  EXPECT_EQ(bDone, 1);
  EXPECT_FALSE(tweenC.IsActive());
  // The one left is the Float started inside the callback. The other three have finished, been
  // killed or lost their target.
  EXPECT_EQ(engine::TweenSystem::Of(app).ActiveCount(), 1u);

  Steps(30);
  EXPECT_EQ(bDone, 1);
  EXPECT_EQ(cDone, 0);
  EXPECT_EQ(chainedDone, 1);
  EXPECT_EQ(chained, 1.0f);
  EXPECT_TRUE(Exactly(a.Position(), {1.0f, 0.0f, 0.0f}));
}

TEST(TweenDurationTest, ZeroOrBadDurationEndsOnTheFirstFrame) {
  for (float duration : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
    SCOPED_TRACE(duration);
    Application app(std::make_unique<HeadlessBackend>(), 1);
    Transform& puck = engine::SceneManager::Of(app).Active().CreateObject("puck").transform();
    int completed = 0;
    engine::TweenSystem::Of(app).Move(puck, {2.0f, 2.0f, 0.0f}, duration).OnComplete([&] { ++completed; });
    // Even with no duration nothing is applied when the tween is created, so a callback attached
    // on the same line is in place before the tween ends.
    EXPECT_TRUE(Exactly(puck.Position(), kOrigin));
    app.Step();
    EXPECT_TRUE(Exactly(puck.Position(), {2.0f, 2.0f, 0.0f}));
    EXPECT_EQ(completed, 1);
  }
}

TEST(TweenHandleTest, HandlesDoNothingOnceTheirTweenOrTheirSystemIsGone) {
  int called = 0;
  Tween empty;
  // A default handle refers to no tween. Each setter returns something that can be chained, so
  // game code needs no null checks.
  empty.SetEase(Ease::InBack).SetDelay(1.0f).SetUnscaled().OnComplete([&] { ++called; }).Kill(true);
  EXPECT_FALSE(empty.IsActive());

  auto app = std::make_unique<Application>(std::make_unique<HeadlessBackend>(), 1);
  Transform& puck = engine::SceneManager::Of(*app).Active().CreateObject("puck").transform();
  // 0.05 s is exactly the three frames stepped below.
  Tween finished = engine::TweenSystem::Of(*app).Move(puck, {1.0f, 0.0f, 0.0f}, 0.05f);
  for (int i = 0; i < 3; ++i) app->Step();
  ASSERT_FALSE(finished.IsActive());
  puck.SetPosition({5.0f, 0.0f, 0.0f});
  // A callback added after the end must not run late, and completing must not pull the puck back
  // to x = 1.
  finished.SetEase(Ease::Linear).SetDelay(0.0f).OnComplete([&] { ++called; }).Kill(true);
  app->Step();
  EXPECT_TRUE(Exactly(puck.Position(), {5.0f, 0.0f, 0.0f}));

  // A component that kills its tween in OnDestroy while the application shuts down.
  auto& owner = engine::SceneManager::Of(*app).Active().CreateObject("owner").AddComponent<TweenOwner>();
  // Starts as true so that false can only come from OnDestroy having run and found its tween
  // inactive.
  bool sawActive = true;
  owner.sawActive = &sawActive;
  owner.tween = engine::TweenSystem::Of(*app).LocalScale(owner.transform(), {3.0f, 3.0f, 3.0f}, 1.0f).OnComplete([&] { ++called; });
  // A copy refers to the same tween, so a kill through the owner's handle shows up here too.
  Tween copy = owner.tween;
  app->Step();
  ASSERT_TRUE(copy.IsActive());
  // Reset by hand so that OnDestroy runs while sawActive is still alive; at the end of the scope
  // it would be destroyed before app. References such as puck and owner dangle after this, and
  // only the handle may still be used.
  app.reset();
  EXPECT_FALSE(sawActive);
  EXPECT_FALSE(copy.IsActive());
  copy.Kill(true);
  // One counter covers the empty, the finished and the orphaned handle, so a call from any of them
  // fails the test.
  EXPECT_EQ(called, 0);
}

}  // namespace
}  // namespace engine
