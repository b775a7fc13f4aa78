/*
 * Checks that things on a moving physics body are drawn between its steps instead of jumping with
 * them. Glider sets up a body with a child marker at a frame rate higher than the physics rate,
 * and asks DrawPoses for the pose to draw. The tests compare that pose with the computed motion,
 * with the raw Transform once the body has been interrupted, and with the pixels the renderer
 * produces.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <functional>
#include <string>

#include "engine/math/Mathf.h"
#include "engine/object/Transform.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawPoses.h"
#include "engine/render/Renderer2D.h"
#include "engine/render/SpriteRenderer.h"
#include "support/EngineTestSupport.h"

namespace engine {
namespace {

constexpr float kStep = 1.0f / 60.0f;

// A kinematic body gliding and spinning at constant rates, with a marker one unit to its right,
// run at 144 frames per second so most frames fall between two physics steps.
struct Glider {
  // The start, velocity and spin defaults below are already set when this body runs. Changing
  // those fields later alters what BodyAt and AngleAt expect but not the body, which must be given
  // the new values itself.
  Glider() {
    h.app->SetTargetFrameRate(144);
    GameObject& o = h.scene().CreateObject("glider");
    o.transform().SetPosition({start.x, start.y, 0});
    body = &o.AddComponent<Rigidbody2D>();
    body->SetBodyType(RigidbodyType2D::Kinematic);
    body->SetVelocity(velocity);
    body->SetAngularVelocity(spin);
    GameObject& m = h.scene().CreateObject("marker");
    m.transform().SetParent(&o.transform(), false);
    m.transform().SetLocalPosition({1, 0, 0});
    marker = &m.transform();
  }
  // Collects afresh on each call with the current interpolation, so the answer belongs to the
  // present frame and nothing carries over from an earlier one.
  DrawPoses::Pose Drawn(const Transform& t) {
    DrawPoses poses;
    poses.Collect(*h.app, h.app->time().interpolation);
    return poses.Of(t);
  }
  // Where the motion itself had the body one step before `seconds` of play.
  Vector2 BodyAt(double seconds) const { return start + velocity * static_cast<float>(seconds - kStep); }
  // Lags by one step like BodyAt: at 0.05 s the drawn angle is 90 * (0.05 - 0.0167) = 3 degrees.
  float AngleAt(double seconds) const { return spin * static_cast<float>(seconds - kStep); }

  enginetest::HeadlessApp h;
  Vector2 start{-2, 1};
  Vector2 velocity{6, -3};
  float spin = 90.0f;  // degrees per second
  Rigidbody2D* body = nullptr;
  Transform* marker = nullptr;
};

TEST(DrawPoses, BetweenStepsABodyAndWhatRidesItAreDrawnOneStepBehindTheirMotionAdvancingEvenly) {
  Glider g;
  // Three frames of 1/144 s make about 0.0208 s, more than one step of 0.0167 s.
  g.h.Frames(3);  // past the first step
  Vector2 lastDrawn = g.Drawn(g.body->transform()).position.XY();
  Vector2 lastRaw = g.body->transform().Position().XY();
  int framesWithoutStep = 0;
  for (int frame = 0; frame < 40; ++frame) {
    g.h.Frames(1);
    double t = g.h.app->time().time;
    DrawPoses::Pose body = g.Drawn(g.body->transform());
    DrawPoses::Pose marker = g.Drawn(*g.marker);
    Vector2 expected = g.BodyAt(t);
    float angle = g.AngleAt(t);
    ASSERT_NEAR(body.position.x, expected.x, 1e-3) << "frame " << frame;
    ASSERT_NEAR(body.position.y, expected.y, 1e-3) << "frame " << frame;
    // Wrapping the difference keeps two equal directions, such as 359 and -1 degrees, from
    // counting as far apart.
    ASSERT_NEAR(Mathf::WrapAngle(body.degrees - angle), 0.0f, 0.05f) << "frame " << frame;
    // The marker is carried round the body's centre, and turned with it.
    float rad = angle * Mathf::Deg2Rad;
    ASSERT_NEAR(marker.position.x, expected.x + std::cos(rad), 1e-3) << "frame " << frame;
    ASSERT_NEAR(marker.position.y, expected.y + std::sin(rad), 1e-3) << "frame " << frame;
    ASSERT_NEAR(Mathf::WrapAngle(marker.degrees - angle), 0.0f, 0.05f) << "frame " << frame;

    Vector2 drawnStep = body.position.XY() - lastDrawn;
    ASSERT_NEAR(drawnStep.x, g.velocity.x / 144.0f, 1e-3) << "every frame moves as far, frame " << frame;
    Vector2 raw = g.body->transform().Position().XY();
    if (raw == lastRaw) ++framesWithoutStep;
    lastDrawn = body.position.XY();
    lastRaw = raw;
  }
  // Forty frames last 0.278 s, which holds about 17 steps, so some 23 frames pass without one.
  EXPECT_GT(framesWithoutStep, 10) << "the body itself moves only in steps, so many frames bring it no new pose";
}

struct StillCase {
  const char* name;
  std::function<void(Glider&)> act;
};

// Each case interrupts the motion in its own way, after which blending towards an older pose would
// show the body where it no longer is. The marker is measured rather than the body, so the result
// must also reach a child.
TEST(DrawPoses, ATeleportedStoppedStaticOrSwitchedOffBodyIsDrawnWhereItIs) {
  const StillCase cases[] = {
      {"teleported through the body", [](Glider& g) { g.body->SetPosition({3, 3}); }},
      {"moved by its Transform", [](Glider& g) { g.body->transform().SetPosition({3, 3, 0}); }},
      {"turned through the body", [](Glider& g) { g.body->SetRotation(45); }},
      {"stopped a step ago",
       [](Glider& g) {
         // Three frames span 1.25 steps, so at least one step runs at zero velocity and leaves no
         // movement to blend.
         g.body->SetVelocity({0, 0});
         g.body->SetAngularVelocity(0);
         g.h.Frames(3);
       }},
      {"made static", [](Glider& g) { g.body->SetBodyType(RigidbodyType2D::Static); }},
      {"switched off", [](Glider& g) { g.body->SetEnabled(false); }},
  };
  for (const StillCase& c : cases) {
    // A new Glider for each case keeps one case's change out of the next.
    Glider g;
    // 7/144 s is about 2.92 steps. A whole number of steps would leave no fraction to blend with.
    g.h.Frames(7);  // between steps, after one that moved
    ASSERT_GT(g.h.app->time().interpolation, 0.0f);
    ASSERT_NE(g.Drawn(*g.marker).position, g.marker->Position()) << c.name << ": moving, it is drawn between steps";
    c.act(g);
    DrawPoses::Pose drawn = g.Drawn(*g.marker);
    EXPECT_EQ(drawn.position, g.marker->Position()) << c.name;
    EXPECT_NEAR(Mathf::WrapAngle(drawn.degrees - g.marker->EulerAngles().z), 0.0f, 1e-3) << c.name;
  }
}

TEST(DrawPoses, TheRendererDrawsASpriteOnAMovingBodyAtItsBlendedPose) {
  Glider g;
  g.velocity = {30, 0};
  g.spin = 0;
  g.start = {-3, 0};
  // The constructor has already given the body the default motion, so the new values are applied
  // to it here as well as to the fields.
  g.body->SetVelocity(g.velocity);
  g.body->SetAngularVelocity(0);
  g.body->SetPosition(g.start);
  auto& cam = g.h.scene().CreateObject("Main Camera");
  cam.SetTag("MainCamera");
  cam.transform().SetPosition({0, 0, -10});
  auto& camera = cam.AddComponent<Camera>();
  camera.orthographicSize = 5.0f;  // 10 pixels a unit on a 100 x 100 picture
  camera.backgroundColor = {0, 0, 0, 1};
  auto& sprite = g.marker->gameObject().AddComponent<SpriteRenderer>();
  sprite.sprite = "sprites/Particle";
  sprite.color = {1, 0, 0, 1};
  g.marker->SetLocalScale({2, 2, 1});
  // A frame a quarter of the way from one step to the next: the blend lags the body by most
  // of a step (half a unit here), five pixels.
  g.h.Frames(3);
  // A frame advances the blend by 60/144 = 5/12 of a step, so twelve frames pass through all
  // twelfths, and some twelfth is within 0.1 of 0.25.
  for (int i = 0; i < 12 && std::fabs(g.h.app->time().interpolation - 0.25f) > 0.1f; ++i) g.h.Frames(1);
  ASSERT_NEAR(g.h.app->time().interpolation, 0.25f, 0.1f);

  SDL_Surface* s = Renderer2D::Of(*g.h.app).RenderToSurface(100, 100);
  ASSERT_NE(s, nullptr);
  double weight = 0.0, sum = 0.0;
  // Row 50 is at the camera's height, y = 0, where the marker travels. The red-weighted mean of
  // the pixel centres along it gives the sprite's middle to a fraction of a pixel.
  const auto* row = static_cast<const uint8_t*>(s->pixels) + 50 * s->pitch;
  for (int x = 0; x < 100; ++x) {
    double red = row[x * 4];
    weight += red;
    sum += red * (x + 0.5);
  }
  SDL_FreeSurface(s);
  ASSERT_GT(weight, 0.0) << "the sprite is in the picture";
  double centre = sum / weight;
  auto pixelX = [](float worldX) { return (worldX + 5.0f) * 10.0f; };
  double drawn = pixelX(g.Drawn(*g.marker).position.x);
  double raw = pixelX(g.marker->Position().x);
  EXPECT_NEAR(centre, drawn, 0.75);
  // At a blend of 0.35, the highest accepted, the drawn pose trails by 0.65 * 5 = 3.25 pixels.
  // Taking off the 0.75 allowed above leaves the 2.5 asked for here.
  EXPECT_GT(std::fabs(centre - raw), 2.5) << "not at the body's own pose after the last step";
}

}  // namespace
}  // namespace engine
