/*
 * Exercises the 2D physics through the engine's own components, from single bodies up to scene
 * reloads. A Table owns a headless app and builds discs, blocks and walls; tests set velocities or
 * ask for moves, run whole frames and compare positions with values worked out by hand. Two helper
 * components take part: ContactLog records contacts as text lines and can act on them, and Driver
 * runs a function from the frame hooks. Many tests are tables of named cases. Layer names come
 * from the game's settings, which are read when the physics system is made, so a Table must exist
 * before a layer is looked up.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/EngineComponents.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Reflect.h"
#include "engine/assets/Resources.h"
#include "engine/assets/SceneLoader.h"
#include "engine/log/Log.h"
#include "engine/loop/Application.h"
#include "engine/math/Mathf.h"
#include "engine/object/Scene.h"
#include "engine/object/SceneManager.h"
#include "engine/physics/Physics2D.h"
#include "support/EngineTestSupport.h"
#include "support/ScratchFolder.h"

namespace engine {
namespace {

using json = nlohmann::json;

// Writes down everything the physics tells its object, and lets a test act on a contact.
class ContactLog final : public Component {
  ENGINE_COMPONENT(ContactLog)

 public:
  void OnCollisionEnter2D(const Collision2D& c) override {
    // Written down before the handler is called, so the entry is there whatever the handler does
    // to the objects involved.
    lines.push_back("collision:" + c.gameObject->Name());
    // Keeps a copy of the collision, but the pointers in it still refer to scene objects and are
    // good just as long as those live.
    collisions.push_back(c);
    if (onCollision) onCollision(c);
  }
  void OnTriggerEnter2D(Collider2D& other) override {
    lines.push_back("enter:" + other.gameObject().Name());
    if (onTriggerEnter) onTriggerEnter(other);
  }
  void OnTriggerExit2D(Collider2D& other) override { lines.push_back("exit:" + other.gameObject().Name()); }

  // Compares whole lines, so "collision:Wall" does not count "collision:Walls".
  int Count(const std::string& line) const { return static_cast<int>(std::count(lines.begin(), lines.end(), line)); }

  // One list for all three kinds of event, which is what lets a test check that an enter came
  // before its exit.
  std::vector<std::string> lines;
  std::vector<Collision2D> collisions;
  std::function<void(const Collision2D&)> onCollision;
  std::function<void(Collider2D&)> onTriggerEnter;
};

// Game code in miniature: runs a function from FixedUpdate or Update.
class Driver final : public Component {
  ENGINE_COMPONENT(Driver)

 public:
  void FixedUpdate() override {
    // Both functions are optional, and calling an empty std::function throws, hence the check.
    if (fixed) fixed();
  }
  void Update() override {
    if (update) update();
  }
  std::function<void()> fixed;
  std::function<void()> update;
};

// Plain pointers into the scene, which owns all three. They dangle once the object is destroyed,
// so a test that destroys a disc and looks at it later holds a Ref instead.
struct Disc {
  GameObject* object;
  Rigidbody2D* rb;
  CircleCollider2D* collider;
};

constexpr PhysicsMaterial2D kIce{0.0f, 1.0f};  // frictionless and fully elastic

// A headless application with a few ways to build a table. The game's settings (and so its
// layer names) are loaded when the physics system is made, which is done first.
class Table {
 public:
  Table() { PhysicsSystem::Get(*h.app); }

  Scene& scene() { return h.scene(); }
  Application& app() { return *h.app; }
  void Frames(int n) { h.Frames(n); }
  PhysicsWorld& world() { return Physics2D::World(scene()); }

  GameObject& Object(const std::string& name, Vector2 at, int layer = 0) {
    GameObject& o = scene().CreateObject(name);
    // Layer and position are set while the object has no physics components, so a body or collider
    // added afterwards starts out in the right place and on the right layer.
    o.SetLayer(layer);
    o.transform().SetPosition({at.x, at.y, 0.0f});
    return o;
  }

  Disc AddDisc(const std::string& name, Vector2 at, float radius, RigidbodyType2D type = RigidbodyType2D::Dynamic,
               int layer = 0) {
    GameObject& o = Object(name, at, layer);
    // The body is added before the collider, so the shape goes straight onto it and no static body
    // of its own has to be made and given up.
    auto& rb = o.AddComponent<Rigidbody2D>();
    rb.SetBodyType(type);
    auto& circle = o.AddComponent<CircleCollider2D>();
    circle.SetRadius(radius);
    return {&o, &rb, &circle};
  }

  // A static box (no Rigidbody2D), centred at `at`.
  BoxCollider2D& AddBlock(const std::string& name, Vector2 at, Vector2 size, int layer = 0) {
    auto& box = Object(name, at, layer).AddComponent<BoxCollider2D>();
    box.SetSize(size);
    return box;
  }

  // Four walls a unit thick around the inner rectangle ±half.
  void AddWalls(Vector2 half, PhysicsMaterial2D material, int layer = 0) {
    // With half (4, 6) the left block is centred on x = -4.5 and its inner face lies at -4. Its
    // height of 14 reaches one unit past the inner rectangle at both ends, so the walls overlap in
    // the corners and leave no gap.
    AddBlock("Left", {-half.x - 0.5f, 0}, {1, 2 * half.y + 2}, layer).SetMaterial(material);
    AddBlock("Right", {half.x + 0.5f, 0}, {1, 2 * half.y + 2}, layer).SetMaterial(material);
    AddBlock("Bottom", {0, -half.y - 0.5f}, {2 * half.x + 2, 1}, layer).SetMaterial(material);
    AddBlock("Top", {0, half.y + 0.5f}, {2 * half.x + 2, 1}, layer).SetMaterial(material);
  }

  enginetest::HeadlessApp h;
};

// Cases print by name in test output.
template <class Case>
requires requires(const Case& c) { c.name; }
// GoogleTest finds this by argument lookup when it prints a parameter. The constraint limits it to
// types with a name member; other types keep the default printing.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

int Layer(const char* name) {
  int layer = LayerMask::NameToLayer(name);
  // An unknown name fails the test but does not stop it, and the -1 is still returned. EXPECT is
  // used because the ASSERT macros need a function that returns void.
  EXPECT_GE(layer, 0) << "settings.json names no layer '" << name << "'";
  return layer;
}

// Takes away what would slow a body down, both kinds of drag and friction, and makes its bounces
// fully elastic, so that speeds can be compared with their starting values.
void MakeFree(Rigidbody2D& rb, Collider2D& collider) {
  rb.SetLinearDrag(0.0f);
  rb.SetAngularDrag(0.0f);
  collider.SetMaterial(kIce);
}

// --- Fast pucks and walls -----------------------------------------------------------------

struct BoxCase {
  const char* name;
  bool edgeLoop;
  float speed;
};

class PhysicsTunnelTest : public ::testing::TestWithParam<BoxCase> {};

// A puck at 100 units per second covers 1.67 units in a step and one at 300 covers 5, while the
// block walls are 1 thick and the edge loop has no thickness at all. Checking positions just at
// the end of a step would let it jump across; the bullet flag and the splitting of long steps have
// to catch it.
TEST_P(PhysicsTunnelTest, BulletPuckBouncesInsideTheWallsForThousandsOfSteps) {
  const BoxCase& c = GetParam();
  Table t;
  const Vector2 half{4.0f, 6.0f};
  const float r = 0.25f;
  if (c.edgeLoop) {
    auto& edge = t.Object("Walls", {0, 0}).AddComponent<EdgeCollider2D>();
    edge.SetMaterial(kIce);
    // The loop joins the last point back to the first, so four points make four sides.
    edge.SetLoop(true);
    edge.SetPoints({{-half.x, -half.y}, {half.x, -half.y}, {half.x, half.y}, {-half.x, half.y}});
  } else {
    t.AddWalls(half, kIce);
  }
  Disc puck = t.AddDisc("Puck", {0.3f, -1.0f}, r);
  puck.rb->SetBullet(true);
  MakeFree(*puck.rb, *puck.collider);
  // An oblique direction makes the puck hit both pairs of walls rather than run back and forth
  // between two.
  float angle = 37.0f * Mathf::Deg2Rad;
  puck.rb->SetVelocity(Vector2{std::cos(angle), std::sin(angle)} * c.speed);
  auto& log = puck.object->AddComponent<ContactLog>();

  const float slack = 0.02f;  // Box2D lets shapes overlap by about its linear slop
  for (int frame = 0; frame < 3000; ++frame) {
    t.Frames(1);
    Vector2 p = puck.rb->Position();
    // The centre may come within one radius of a wall, so the limit in x is 4 - 0.25 = 3.75, plus
    // the slack. ASSERT stops at the first frame that breaks it, which is the one worth seeing.
    ASSERT_LE(std::fabs(p.x), half.x - r + slack) << "frame " << frame << " at (" << p.x << ", " << p.y << ")";
    ASSERT_LE(std::fabs(p.y), half.y - r + slack) << "frame " << frame << " at (" << p.x << ", " << p.y << ")";
    ASSERT_EQ(puck.object->transform().Position().XY(), p) << "the Transform follows the body";
  }
  // It really was flying: hundreds of bounces, hardly any speed lost.
  EXPECT_GT(log.collisions.size(), 200u);
  // At 100 units per second the 50 seconds cover 5000 units. Across a free width of 7.5 and a
  // height of 11.5 that comes to roughly 790 hits, so the bound of 200 above is a loose one, and a
  // tenth of the speed may go.
  EXPECT_GT(puck.rb->Velocity().Magnitude(), 0.9f * c.speed);
}

INSTANTIATE_TEST_SUITE_P(Physics, PhysicsTunnelTest,
                         ::testing::Values(BoxCase{"Boxes100", false, 100.0f}, BoxCase{"EdgeLoop100", true, 100.0f},
                                           BoxCase{"Boxes300", false, 300.0f}, BoxCase{"EdgeLoop300", true, 300.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PhysicsStepTest, AStepTooLongForBox2DIsSplitSoNothingIsSlowedDown) {
  Table t;
  Disc puck = t.AddDisc("Puck", {0, 0}, 0.25f);
  MakeFree(*puck.rb, *puck.collider);
  puck.rb->SetVelocity({300.0f, 0.0f});  // 5 units per step; Box2D allows 2
  t.Frames(1);
  // 5 units at no more than 2 per substep need three substeps of 1.67 each. With a single step the
  // position would fall short of 5 and the speed would be cut.
  EXPECT_GE(t.world().LastSubsteps(), 3);
  EXPECT_NEAR(puck.rb->Position().x, 5.0f, 1e-3f);
  EXPECT_NEAR(puck.rb->Velocity().x, 300.0f, 1e-3f);
}

// --- Kinematic paddles ----------------------------------------------------------------------

struct PushCase {
  // The paddle's speed decides how far it goes in one step: 0.1 units at 6, 1 at 60 and 4 at 240.
  // Beyond the slowest, a step is longer than the paddle's radius, and at 240 it is longer than
  // both discs together.
  const char* name;
  float speed;  // units per second
  bool fromUpdate;
  bool bulletPuck;
};

class RigidbodyPushTest : public ::testing::TestWithParam<PushCase> {};

TEST_P(RigidbodyPushTest, KinematicPaddleMovedByMovePositionPushesARestingPuck) {
  const PushCase& c = GetParam();
  Table t;
  // The paddle is kinematic, so the puck cannot push back, and it must end exactly where it was
  // sent.
  Disc paddle = t.AddDisc("Paddle", {-4.0f, 0.0f}, 0.5f, RigidbodyType2D::Kinematic);
  Disc puck = t.AddDisc("Puck", {0.0f, 0.0f}, 0.3f);
  puck.rb->SetBullet(c.bulletPuck);
  puck.rb->SetLinearDrag(0.0f);
  const float endX = 6.0f;
  float x = -4.0f;
  // Moves the target by one step's share of the speed and clamps it to the end. Once there it
  // stops asking for moves, which is what should bring the paddle's velocity back to zero.
  auto move = [&] {
    if (x >= endX) return;
    x = std::min(x + c.speed / 60.0f, endX);
    paddle.rb->MovePosition({x, 0.0f});
  };
  auto& driver = paddle.object->AddComponent<Driver>();
  (c.fromUpdate ? driver.update : driver.fixed) = move;

  // The way from -4 to 6 is 10 units: at speed 6 that is 0.1 a step, so 100 frames, and at 240 it
  // is 4 a step, so 3. The 20 extra frames let the puck fly clear after the paddle has stopped.
  int frames = static_cast<int>(std::ceil(10.0f / (c.speed / 60.0f))) + 20;
  for (int frame = 0; frame < frames; ++frame) {
    t.Frames(1);
    // The two discs touch when their centres are 0.5 + 0.3 = 0.8 apart. A negative gap would mean
    // the paddle had passed through the puck; 0.05 is allowed for overlap.
    float gap = puck.rb->Position().x - paddle.rb->Position().x;
    // Never behind the paddle, never deep inside it.
    ASSERT_GE(gap, 0.8f - 0.05f) << "frame " << frame;
    // The push is along the line of centres, so sideways motion would show that the contact was
    // resolved from a wrong direction.
    ASSERT_NEAR(puck.rb->Position().y, 0.0f, 1e-3f) << "frame " << frame;
  }
  EXPECT_NEAR(paddle.rb->Position().x, endX, 1e-3f) << "the paddle went exactly where it was moved";
  EXPECT_EQ(paddle.rb->Velocity(), Vector2::Zero()) << "a kinematic body stops once it is no longer moved";
  // Merely touching the paddle at its end would put the puck at 6.8, so being further out shows
  // that it left on its own speed.
  EXPECT_GT(puck.rb->Position().x, endX + 0.8f);
  EXPECT_GT(puck.rb->Velocity().x, 0.9f * c.speed) << "the puck left with the paddle's speed";
}

INSTANTIATE_TEST_SUITE_P(Rigidbody, RigidbodyPushTest,
                         ::testing::Values(PushCase{"Slow", 6.0f, false, true}, PushCase{"Fast", 60.0f, false, true},
                                           PushCase{"FastFromUpdate", 60.0f, true, true},
                                           PushCase{"FasterThanAStepAllows", 240.0f, false, true},
                                           PushCase{"FasterThanAStepAllowsPlainPuck", 240.0f, false, false},
                                           PushCase{"VeryFastFromUpdate", 240.0f, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RigidbodyTest, MovePositionLastsOneStep) {
  Table t;
  Disc kinematic = t.AddDisc("Kinematic", {0, 0}, 0.5f, RigidbodyType2D::Kinematic);
  Disc dynamic = t.AddDisc("Dynamic", {0, 5}, 0.5f);
  dynamic.rb->SetLinearDrag(0.0f);
  dynamic.rb->SetVelocity({2.0f, 0.0f});

  // Each request sets a target for the next step. The kinematic body must reach it and then stand
  // still, and the dynamic one must reach it and then carry on with the velocity it had before.
  kinematic.rb->MovePosition({1.0f, 0.5f});
  kinematic.rb->MoveRotation(45.0f);
  dynamic.rb->MovePosition({1.0f, 6.0f});
  t.Frames(1);
  EXPECT_NEAR(kinematic.rb->Position().x, 1.0f, 1e-4f);
  EXPECT_NEAR(kinematic.rb->Position().y, 0.5f, 1e-4f);
  EXPECT_NEAR(kinematic.rb->Rotation(), 45.0f, 1e-3f);
  EXPECT_NEAR(kinematic.object->transform().LocalEulerAngles().z, 45.0f, 1e-3f);
  EXPECT_EQ(kinematic.rb->Velocity(), Vector2::Zero());
  EXPECT_EQ(kinematic.rb->AngularVelocity(), 0.0f);
  EXPECT_NEAR(dynamic.rb->Position().x, 1.0f, 1e-4f);
  EXPECT_NEAR(dynamic.rb->Position().y, 6.0f, 1e-4f);
  EXPECT_NEAR(dynamic.rb->Velocity().x, 2.0f, 1e-5f) << "a dynamic body gets its own velocity back";
  EXPECT_NEAR(dynamic.rb->Velocity().y, 0.0f, 1e-5f);

  t.Frames(1);  // not moved again
  EXPECT_NEAR(kinematic.rb->Position().x, 1.0f, 1e-4f);
  // The dynamic disc drifts on from the target by one step of its own velocity, 2 / 60, while the
  // kinematic one stays where it is.
  EXPECT_NEAR(dynamic.rb->Position().x, 1.0f + 2.0f / 60.0f, 1e-4f);

  // Turns take the shorter way round.
  kinematic.rb->SetRotation(350.0f);
  // From 350 to 10 degrees the shorter way is forward by 20, so the angle ends at 370. It is not
  // folded back into one turn.
  kinematic.rb->MoveRotation(10.0f);
  t.Frames(1);
  EXPECT_NEAR(kinematic.rb->Rotation(), 370.0f, 1e-3f);
}

// A paddle reset between asking for a move and the step: the reset must stick.
struct TeleportCase {
  const char* name;
  std::function<void(Rigidbody2D&)> ask;       // the move asked for first
  std::function<void(Rigidbody2D&)> teleport;  // then the teleport, before the step
  Vector2 position;
  float degrees;
};

// The two functions of a case run back to back with no frame between them, so whichever is called
// second decides where the body ends up.
class RigidbodyTeleportTest : public ::testing::TestWithParam<TeleportCase> {};

TEST_P(RigidbodyTeleportTest, ATeleportCancelsTheMoveAskedForBeforeIt) {
  // Both kinds are covered, since a moved dynamic body also has a velocity to get back, and the
  // final velocity must be zero for either.
  for (RigidbodyType2D type : {RigidbodyType2D::Kinematic, RigidbodyType2D::Dynamic}) {
    Table t;
    Disc paddle = t.AddDisc("Paddle", {0, 0}, 0.5f, type);
    paddle.rb->SetGravityScale(0.0f);
    // One frame first, so the body has already been stepped and its pose and the Transform's agree
    // before the requests are made.
    t.Frames(1);
    GetParam().ask(*paddle.rb);
    GetParam().teleport(*paddle.rb);
    // Three frames and not one: a cancelled move that was merely delayed, or a velocity left over
    // from it, would show in the later ones.
    t.Frames(3);
    EXPECT_NEAR(paddle.rb->Position().x, GetParam().position.x, 1e-4f);
    EXPECT_NEAR(paddle.rb->Position().y, GetParam().position.y, 1e-4f);
    EXPECT_NEAR(paddle.rb->Rotation(), GetParam().degrees, 1e-3f);
    EXPECT_EQ(paddle.rb->Velocity(), Vector2::Zero());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rigidbody, RigidbodyTeleportTest,
    ::testing::Values(
        TeleportCase{"SetPosition", [](Rigidbody2D& rb) { rb.MovePosition({3, 3}); },
                     [](Rigidbody2D& rb) { rb.SetPosition({0, -4}); }, {0, -4}, 0.0f},
        TeleportCase{"TransformMoved", [](Rigidbody2D& rb) { rb.MovePosition({3, 3}); },
                     [](Rigidbody2D& rb) { rb.transform().SetPosition({0, -4, 0}); }, {0, -4}, 0.0f},
        TeleportCase{"SetRotation", [](Rigidbody2D& rb) { rb.MoveRotation(90.0f); },
                     [](Rigidbody2D& rb) { rb.SetRotation(30.0f); }, {0, 0}, 30.0f},
        TeleportCase{"TransformTurned", [](Rigidbody2D& rb) { rb.MoveRotation(90.0f); },
                     [](Rigidbody2D& rb) { rb.transform().SetLocalEulerAngles({0, 0, 30}); }, {0, 0}, 30.0f},
        // Put there first and then moved: the move starts from the new place and is kept.
        TeleportCase{"MoveAfterTheTeleport", [](Rigidbody2D& rb) { rb.transform().SetPosition({0, -4, 0}); },
                     [](Rigidbody2D& rb) { rb.MovePosition({1, -4}); }, {1, -4}, 0.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Bodies, mass and authored fields ----------------------------------------------------------

struct MassCase {
  const char* name;
  std::function<void(Table&, GameObject&)> shapes;
};

class RigidbodyMassTest : public ::testing::TestWithParam<MassCase> {};

TEST_P(RigidbodyMassTest, TheAuthoredMassIsTheBodysWhateverItsShapes) {
  Table t;
  GameObject& o = t.Object("Body", {0, 0});
  auto& rb = o.AddComponent<Rigidbody2D>();
  // Set before the shapes are added, because each added shape could make Box2D work the mass out
  // anew from density and area. The authored value has to survive that.
  rb.SetMass(2.5f);
  GetParam().shapes(t, o);
  // Velocity gained is impulse over mass: 5 / 2.5 = 2, and that is expected for each list of
  // shapes, the empty one included.
  rb.AddImpulse({5.0f, 0.0f});
  EXPECT_NEAR(rb.Velocity().x, 2.0f, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Rigidbody, RigidbodyMassTest,
    ::testing::Values(MassCase{"Circle",
                               [](Table&, GameObject& o) { o.AddComponent<CircleCollider2D>().SetRadius(0.7f); }},
                      MassCase{"CircleAndChildBox",
                               [](Table& t, GameObject& o) {
                                 o.AddComponent<CircleCollider2D>();
                                 // The child has no body of its own, so its box becomes part of
                                 // the parent's body.
                                 GameObject& child = t.scene().CreateObject("Child", &o.transform());
                                 child.transform().SetLocalPosition({1, 0, 0});
                                 child.AddComponent<BoxCollider2D>().SetSize({2, 1});
                               }},
                      MassCase{"TriggersWeighNothing",
                               [](Table&, GameObject& o) {
                                 o.AddComponent<CircleCollider2D>();
                                 // A circle of radius 10 has far more area than the default one,
                                 // so the mass would be far off if triggers were weighed.
                                 auto& big = o.AddComponent<CircleCollider2D>();
                                 big.SetRadius(10.0f);
                                 big.SetTrigger(true);
                               }},
                      MassCase{"EdgesOnly", [](Table&, GameObject& o) { o.AddComponent<EdgeCollider2D>(); }},
                      MassCase{"NoColliders", [](Table&, GameObject&) {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RigidbodyTest, ANonPositiveMassIsRefusedWithAWarning) {
  Table t;
  Disc disc = t.AddDisc("Disc", {0, 0}, 0.5f);
  LogCapture capture;
  // The setter leaves a positive mass in place. The impulse below then checks that the body itself
  // still divides by the same mass that Mass() reports.
  disc.rb->SetMass(-1.0f);
  EXPECT_EQ(capture.Count(LogLevel::Warning, "'Disc': mass -1"), 1);
  EXPECT_GT(disc.rb->Mass(), 0.0f);
  disc.rb->AddImpulse({1e-4f, 0.0f});
  EXPECT_NEAR(disc.rb->Velocity().x, 1e-4f / disc.rb->Mass(), 1e-3f);
}

TEST(RigidbodyTest, ColliderAddedBeforeItsBodyMovesOntoIt) {
  Table t;
  GameObject& o = t.Object("Puck", {0, 0});
  // Without a body on the object the collider sits on a static one made for it. Adding the
  // Rigidbody2D later has to take the shape over, or the object would be in the world twice.
  auto& circle = o.AddComponent<CircleCollider2D>();
  EXPECT_EQ(circle.AttachedRigidbody(), nullptr);
  auto& rb = o.AddComponent<Rigidbody2D>();
  EXPECT_EQ(circle.AttachedRigidbody(), &rb);
  EXPECT_EQ(rb.AttachedColliders(), std::vector<Collider2D*>{&circle});
  EXPECT_EQ(t.world().BodyCount(), 1) << "the collider's own static body is gone";
  rb.SetVelocity({3, 0});
  t.Frames(6);
  // Six frames at 3 units per second are 0.3 units, which shows that the shape and the Transform
  // travel with the new body.
  EXPECT_NEAR(o.transform().Position().x, 0.3f, 1e-4f);
  auto hit = Physics2D::Raycast(t.scene(), {-5, 0}, {1, 0});
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->rigidbody, &rb);
  // The circle's default radius is 0.5, so its left side is at 0.3 - 0.5 = -0.2.
  EXPECT_NEAR(hit->point.x, -0.2f, 1e-3f);
}

TEST(RigidbodyTest, AuthoredFieldsReadThroughReflectReachTheBody) {
  Table t;
  t.world().SetGravity({0.0f, -10.0f});
  Disc floating = t.AddDisc("Floating", {0, 0}, 0.5f);
  Disc pinned = t.AddDisc("Pinned", {5, 0}, 0.5f);
  Disc falling = t.AddDisc("Falling", {10, 0}, 0.5f);
  LogCapture capture;
  // The result counts the fields that could not be read, so a complete success is 0 and the
  // unknown body type further down gives 1.
  EXPECT_EQ(ReadComponent(*floating.rb, json::parse(R"({"gravityScale": 0, "mass": 4, "linearDrag": 0.5,
      "angularDrag": 1, "bullet": true, "freezeRotation": true})"),
                          "test"),
            0);
  EXPECT_EQ(ReadComponent(*pinned.rb, json::parse(R"({"bodyType": "Static"})"), "test"), 0);
  // The unknown name is reported and the field keeps its value, so this disc remains Dynamic and
  // falls.
  EXPECT_EQ(ReadComponent(*falling.rb, json::parse(R"({"bodyType": "Sideways"})"), "test"), 1);
  EXPECT_EQ(capture.Count(LogLevel::Warning, "Dynamic, Kinematic, Static"), 1) << "the names it knows are listed";

  EXPECT_EQ(floating.rb->BodyType(), RigidbodyType2D::Dynamic);
  EXPECT_EQ(floating.rb->Mass(), 4.0f);
  EXPECT_EQ(floating.rb->LinearDrag(), 0.5f);
  EXPECT_EQ(floating.rb->AngularDrag(), 1.0f);
  EXPECT_TRUE(floating.rb->IsBullet());
  EXPECT_TRUE(floating.rb->FreezeRotation());
  EXPECT_EQ(pinned.rb->BodyType(), RigidbodyType2D::Static);
  EXPECT_EQ(falling.rb->BodyType(), RigidbodyType2D::Dynamic);

  t.Frames(30);
  EXPECT_EQ(floating.rb->Position().y, 0.0f);
  EXPECT_EQ(pinned.rb->Position().y, 0.0f);
  // Half a second under a gravity of 10 is about 1.25 units of fall. The floating disc stays
  // because its scale is 0 and the pinned one because it is static.
  EXPECT_LT(falling.rb->Position().y, -1.0f);
  // Applied half a unit above the centre, so the push would also spin the disc if its rotation
  // were not frozen. The velocity is 8 / 4 = 2.
  floating.rb->AddImpulse({8.0f, 0.0f}, {0.0f, 0.5f});
  EXPECT_NEAR(floating.rb->Velocity().x, 2.0f, 1e-4f) << "mass 4 read from data";
  EXPECT_EQ(floating.rb->AngularVelocity(), 0.0f) << "rotation frozen";
  pinned.rb->AddImpulse({8.0f, 0.0f});
  EXPECT_EQ(pinned.rb->Velocity(), Vector2::Zero());

  // Writing gives back the same names the reader takes, the body type as a word and not as a
  // number.
  auto round = WriteComponent(*floating.rb);
  EXPECT_EQ(round["type"], "Rigidbody2D");
  EXPECT_EQ(round["bodyType"], "Dynamic");
  EXPECT_EQ(round["mass"], 4.0f);
}

TEST(RigidbodyTest, ATableBuiltFromDataPlays) {
  Table t;
  // The registry starts empty, and the loader looks component types up by name in it, so the
  // engine's own have to be registered before anything is built.
  ComponentRegistry registry;
  RegisterEngineComponents(registry);
  for (const char* type : {"Rigidbody2D", "CircleCollider2D", "BoxCollider2D", "PolygonCollider2D", "EdgeCollider2D"}) {
    EXPECT_TRUE(registry.Contains(type)) << type;
  }
  json doc = json::parse(R"({
    "name": "Table",
    "children": [
      {"name": "Walls", "layer": 3, "components": [
        {"type": "EdgeCollider2D", "points": [[-3, -5], [3, -5], [3, 5], [-3, 5]], "loop": true,
         "friction": 0, "bounciness": 1}]},
      {"name": "Puck", "layer": 1, "position": [0, 0], "components": [
        {"type": "Rigidbody2D", "bodyType": "Dynamic", "mass": 0.2, "linearDrag": 0, "angularDrag": 0,
         "bullet": true, "gravityScale": 0},
        {"type": "CircleCollider2D", "radius": 0.3, "friction": 0, "bounciness": 1}]},
      {"name": "Bumper", "position": [0, 3], "components": [
        {"type": "PolygonCollider2D", "points": [[-1, 0], [1, 0], [0, 1]]},
        {"type": "BoxCollider2D", "size": [0.5, 0.5], "offset": [2, 0], "angle": 45, "isTrigger": true}]}
    ]})");
  LogCapture capture;
  GameObject* table = InstantiateFromJson(registry, doc, nullptr, t.scene(), "table");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(capture.Lines().size(), 0u);
  auto* puck = t.scene().Find("Table/Puck")->GetComponent<Rigidbody2D>();
  auto* log = &puck->gameObject().AddComponent<ContactLog>();
  // Straight up the line x = 0. The bumper's flat lower side lies at y = 3, so the puck returns
  // along the same line and reaches the bottom wall. Two seconds at 20 units per second are enough
  // for several trips between them.
  puck->SetVelocity({0.0f, 20.0f});
  t.Frames(120);
  EXPECT_GE(log->Count("collision:Bumper"), 1);
  EXPECT_GE(log->Count("collision:Walls"), 1);
  // The trigger is a half-unit square turned by 45 degrees around x = 2, which reaches about 0.35
  // to each side; the puck takes up just 0.3 around x = 0.
  EXPECT_EQ(log->Count("enter:Bumper"), 0) << "the bumper's trigger sits to its side, off the puck's line";
  Vector2 p = puck->Position();
  EXPECT_LE(std::fabs(p.x), 3.0f);
  EXPECT_LE(std::fabs(p.y), 5.0f);
}

// Values Box2D would assert on, from data and from code. Nothing aborts; each is one error.
struct BadValueCase {
  // One row is a puck with a single bad value. Both names must appear in the same error: where the
  // value stood and what was expected of it.
  const char* name;
  const char* puck;     // members of the Puck object, its Rigidbody2D and its CircleCollider2D
  const char* names[2];  // what the one error names
};

class BadPhysicsValueTest : public ::testing::TestWithParam<BadValueCase> {};

TEST_P(BadPhysicsValueTest, IsRefusedWithAnErrorNamingWhereItCameFrom) {
  Table t;
  ComponentRegistry registry;
  RegisterEngineComponents(registry);
  // The case's text goes inside the Puck object, so the whole document stays valid JSON and the
  // loader gets as far as the value.
  std::string text = std::string(R"({"name": "Board", "children": [{"name": "Puck", )") + GetParam().puck + "}]}";
  LogCapture capture;
  GameObject* board = InstantiateFromJson(registry, json::parse(text), nullptr, t.scene(), "boards/Bad.json");
  ASSERT_NE(board, nullptr);
  auto* puck = t.scene().Find("Board/Puck")->GetComponent<Rigidbody2D>();
  ASSERT_NE(puck, nullptr);
  // The puck is then moved and stepped, because a bad number that slipped through would show up in
  // Box2D during a step and not while loading.
  puck->SetVelocity({1.0f, 0.0f});
  t.Frames(10);
  // One error in all and one for each name together mean that both names stand in the same
  // message, and that the ten frames did not repeat it.
  EXPECT_EQ(capture.Count(LogLevel::Error), 1);
  for (const char* name : GetParam().names) EXPECT_EQ(capture.Count(LogLevel::Error, name), 1) << name;
  EXPECT_GE(puck->LinearDrag(), 0.0f);
  EXPECT_GE(puck->AngularDrag(), 0.0f);
  EXPECT_TRUE(std::isfinite(puck->Position().x));
}

// Joins neighbouring string literals into the members of a Puck. The first argument goes before
// the components and must end in a comma; the other two go inside a component and must start with
// one. Passing , "linearDrag": -1 as the body gives "gravityScale": 0, "linearDrag": -1 in the
// Rigidbody2D and leaves the circle at its defaults.
#define PUCK_PARTS(object, body, circle)                                                   \
  object R"("components": [{"type": "Rigidbody2D", "gravityScale": 0)" body R"(}, )" \
         R"({"type": "CircleCollider2D")" circle "}]"

// JSON numbers are read as doubles, in which 1e39 is an ordinary value, but a float ends at about
// 3.4e38. In the last row 1e30 fits a float in both places and just the product, 1e60, does not,
// so the complaint comes from the collider and names no document.
INSTANTIATE_TEST_SUITE_P(
    Physics, BadPhysicsValueTest,
    ::testing::Values(
        BadValueCase{"NegativeDrag", PUCK_PARTS("", R"(, "linearDrag": -1)", ""),
                     {"boards/Bad.json: Rigidbody2D.linearDrag", "at least 0"}},
        BadValueCase{"NegativeAngularDrag", PUCK_PARTS("", R"(, "angularDrag": -0.5)", ""),
                     {"boards/Bad.json: Rigidbody2D.angularDrag", "at least 0"}},
        BadValueCase{"MassBeyondAFloat", PUCK_PARTS("", R"(, "mass": 1e39)", ""),
                     {"boards/Bad.json: Rigidbody2D.mass", "finite"}},
        BadValueCase{"PositionBeyondAFloat", PUCK_PARTS(R"("position": [1e39, 0], )", "", ""),
                     {"boards/Bad.json: object 'Board/Puck'.position", "finite"}},
        BadValueCase{"ScaleBeyondAFloat", PUCK_PARTS(R"("scale": [4e38, 4e38], )", "", ""),
                     {"boards/Bad.json: object 'Board/Puck'.scale", "finite"}},
        BadValueCase{"RadiusBeyondAFloat", PUCK_PARTS("", "", R"(, "radius": 1e40)"),
                     {"boards/Bad.json: CircleCollider2D.radius", "finite"}},
        // Each finite, but the scaled radius is not: the shape is refused by physics.
        BadValueCase{"ScaledRadiusOverflows", PUCK_PARTS(R"("scale": [1e30, 1e30], )", "", R"(, "radius": 1e30)"),
                     {"CircleCollider2D on 'Puck'", "radius (scaled) is not a finite number"}}),
    [](const auto& info) { return std::string(info.param.name); });

#undef PUCK_PARTS

TEST(RigidbodyTest, SettersRefuseWhatBox2DCannotTake) {
  Table t;
  Disc disc = t.AddDisc("Disc", {1, 2}, 0.5f);
  t.Frames(1);
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The name is the property the error has to mention, which is why several rows share one. Both
  // ways of being wrong, out of range and not finite, are covered.
  struct Case {
    const char* name;
    std::function<void(Rigidbody2D&)> set;
  };
  const Case cases[] = {
      {"linear drag", [](Rigidbody2D& rb) { rb.SetLinearDrag(-1.0f); }},
      {"linear drag", [&](Rigidbody2D& rb) { rb.SetLinearDrag(nan); }},
      {"angular drag", [&](Rigidbody2D& rb) { rb.SetAngularDrag(inf); }},
      {"mass", [&](Rigidbody2D& rb) { rb.SetMass(nan); }},
      {"gravity scale", [&](Rigidbody2D& rb) { rb.SetGravityScale(-inf); }},
      {"position", [&](Rigidbody2D& rb) { rb.SetPosition({inf, 0.0f}); }},
      {"position", [&](Rigidbody2D& rb) { rb.MovePosition({0.0f, nan}); }},
      {"position", [&](Rigidbody2D& rb) { rb.transform().SetPosition({nan, 0.0f, 0.0f}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Read afresh for each case, since a refused setter has to leave the value as it was, not put
    // some default in its place.
    const float drag = disc.rb->LinearDrag(), angular = disc.rb->AngularDrag(), mass = disc.rb->Mass(),
                gravity = disc.rb->GravityScale();
    LogCapture capture;
    c.set(*disc.rb);
    // A bad position written to the Transform is met by the physics later than a setter's
    // argument. Two frames give it time to be noticed, and the single error shows that it is not
    // reported again at each step.
    t.Frames(2);
    EXPECT_EQ(capture.Count(LogLevel::Error), 1);
    EXPECT_EQ(capture.Count(LogLevel::Error, std::string("'Disc': ") + c.name), 1);
    EXPECT_EQ(disc.rb->LinearDrag(), drag);
    EXPECT_EQ(disc.rb->AngularDrag(), angular);
    EXPECT_EQ(disc.rb->Mass(), mass);
    EXPECT_EQ(disc.rb->GravityScale(), gravity);
    EXPECT_TRUE(std::isfinite(disc.rb->Position().x) && std::isfinite(disc.rb->Position().y));
    // The Transform may still hold the bad number. Left there, it would spoil the cases that
    // follow on the same disc.
    disc.object->transform().SetPosition({1.0f, 2.0f, 0.0f});  // a good pose again
    disc.rb->SetVelocity(Vector2::Zero());
    t.Frames(1);
  }
}

// --- Transforms -------------------------------------------------------------------------------

TEST(RigidbodyTest, MovingTheTransformTeleportsTheBody) {
  Table t;
  Disc puck = t.AddDisc("Puck", {0, 0}, 0.5f);
  puck.rb->SetLinearDrag(0.0f);
  puck.rb->SetVelocity({2.0f, 0.0f});
  t.Frames(5);
  Transform& tr = puck.object->transform();
  // Both changes are made between steps. The next step starts from the new pose and then adds one
  // step of motion, hence 10 + 2 / 60 below.
  tr.SetPosition({10.0f, 5.0f, 3.0f});
  tr.SetLocalEulerAngles({0.0f, 0.0f, 90.0f});
  t.Frames(1);
  EXPECT_NEAR(puck.rb->Position().x, 10.0f + 2.0f / 60.0f, 1e-4f);
  EXPECT_NEAR(puck.rb->Position().y, 5.0f, 1e-4f);
  EXPECT_NEAR(puck.rb->Rotation(), 90.0f, 1e-3f);
  EXPECT_EQ(tr.Position().z, 3.0f) << "z is the Transform's own";
  EXPECT_NEAR(puck.rb->Velocity().x, 2.0f, 1e-5f) << "a teleport keeps the velocity";

  // A child of a moved parent is teleported with it.
  GameObject& parent = t.Object("Parent", {0, -20});
  Disc child = t.AddDisc("Child", {0, 0}, 0.5f);
  // Passing false keeps the local position of (0, 0), so the disc lands on its parent at (0, -20).
  child.object->transform().SetParent(&parent.transform(), false);
  t.Frames(1);
  // The child's own local pose does not change here; its body has to notice that the world pose
  // did.
  parent.transform().SetPosition({-7.0f, -20.0f, 0.0f});
  t.Frames(1);
  EXPECT_NEAR(child.rb->Position().x, -7.0f, 1e-4f);
  EXPECT_NEAR(child.rb->Position().y, -20.0f, 1e-4f);
}

TEST(ColliderTest, MovingAStaticCollidersTransformMovesIt) {
  Table t;
  BoxCollider2D& wall = t.AddBlock("Wall", {5, 0}, {1, 4});
  auto before = Physics2D::Raycast(t.scene(), {0, 0}, {1, 0});
  ASSERT_TRUE(before.has_value());
  // The wall is 1 wide and centred on x = 5, so its near face is at 4.5; moved to 8 the face is at
  // 7.5.
  EXPECT_NEAR(before->distance, 4.5f, 1e-4f);
  wall.transform().SetPosition({8, 0, 0});
  auto after = Physics2D::Raycast(t.scene(), {0, 0}, {1, 0});
  ASSERT_TRUE(after.has_value()) << "queries see a move made since the last step";
  EXPECT_NEAR(after->distance, 7.5f, 1e-4f);
  // Its height of 4 now lies along the ray, so the near face is at 8 - 2 = 6.
  wall.transform().SetLocalEulerAngles({0, 0, 90});  // now 4 wide, 1 tall
  auto turned = Physics2D::Raycast(t.scene(), {0, 0}, {1, 0});
  ASSERT_TRUE(turned.has_value());
  EXPECT_NEAR(turned->distance, 6.0f, 1e-3f);
}

TEST(ColliderTest, AStaticColliderFollowsEveryChangeAboveItBetweenSteps) {
  // Walls keep their last pose until something on the way up to the root changes; each change
  // here is made by an ancestor only, after steps have seen the wall standing still.
  Table t;
  GameObject& board = t.Object("Board", {0, 0});
  GameObject& rail = t.Object("Rail", {0, 0});
  // Both SetParent calls keep the world pose, so the wall stays at x = 5 and the first distance is
  // still 4.5.
  rail.transform().SetParent(&board.transform());
  BoxCollider2D& wall = t.AddBlock("Wall", {5, 0}, {1, 4});
  wall.transform().SetParent(&rail.transform());
  t.Frames(3);
  // A miss is given as -1, which no real hit can return, so all the checks can compare plain
  // numbers.
  auto distance = [&] {
    auto hit = Physics2D::Raycast(t.scene(), {0, 0}, {1, 0});
    return hit ? hit->distance : -1.0f;
  };
  EXPECT_NEAR(distance(), 4.5f, 1e-4f);
  board.transform().SetPosition({2, 0, 0});
  EXPECT_NEAR(distance(), 6.5f, 1e-4f) << "the grandparent moved";
  t.Frames(2);
  // The wall's local x of 5 is doubled and the board stands at 2, which gives 12. Its width
  // doubles as well, so the near face is at 11.
  rail.transform().SetLocalScale({2, 1, 1});  // the wall now stands at x 12, 2 wide
  EXPECT_NEAR(distance(), 11.0f, 1e-3f) << "the parent was scaled";
  t.Frames(2);
  // The turn puts the wall at (2, 10), well above the ray along the x axis, so a hit here would
  // come from a stale pose.
  board.transform().SetLocalEulerAngles({0, 0, 90});  // the wall turns onto the y axis
  EXPECT_FLOAT_EQ(distance(), -1.0f) << "the grandparent was turned";
}

// --- Shapes and scale -------------------------------------------------------------------------

struct ShapeCase {
  const char* name;
  // The ray starts at x = -10 and runs along y = 0, so the expected distance is 10 plus the x of
  // the shape's left edge.
  std::function<void(Table&)> build;  // something whose left edge the ray from (-10, 0) finds
  float expectedDistance;
};

class ColliderShapeTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ColliderShapeTest, ShapesAreSizedAndPlacedByTheirTransforms) {
  Table t;
  GetParam().build(t);
  // One frame passes after the build, so a change a case makes last has been through a step before
  // the ray is cast.
  t.Frames(1);
  auto hit = Physics2D::Raycast(t.scene(), {-10.0f, 0.0f}, {1.0f, 0.0f});
  ASSERT_TRUE(hit.has_value());
  EXPECT_NEAR(hit->distance, GetParam().expectedDistance, 2e-3f);
  // The normal points back along the ray, out of the left side of the shape. For the edge this
  // also shows that both of its sides are solid.
  EXPECT_NEAR(hit->normal.x, -1.0f, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Collider, ColliderShapeTest,
    ::testing::Values(
        ShapeCase{"CircleByTheLargerScale",
                  [](Table& t) {
                    GameObject& o = t.Object("O", {0, 0});
                    // A circle cannot become an ellipse, so the larger of the two scales counts:
                    // 0.5 * 3 = 1.5. By the x scale alone the ray would travel 9.
                    o.transform().SetLocalScale({2, 3, 1});
                    o.AddComponent<CircleCollider2D>();
                  },
                  10.0f - 1.5f},
        ShapeCase{"BoxScaledInX",
                  [](Table& t) {
                    GameObject& o = t.Object("O", {0, 0});
                    // The default box is 1 wide; doubled, its left side is at -1.
                    o.transform().SetLocalScale({2, 1, 1});
                    o.AddComponent<BoxCollider2D>();
                  },
                  9.0f},
        ShapeCase{"BoxOffsetAndTurned",
                  [](Table& t) {
                    auto& box = t.Object("O", {0, 0}).AddComponent<BoxCollider2D>();
                    // Turned by 90 degrees the 4 by 1 box is 1 wide, so its left side is at 1 -
                    // 0.5 = 0.5. The angle turns the box about its own centre and does not swing
                    // the offset round.
                    box.SetSize({4, 1});
                    box.SetOffset({1, 0});
                    box.SetAngle(90.0f);  // 1 wide, centred on x = 1
                  },
                  10.5f},
        ShapeCase{"PolygonScaled",
                  [](Table& t) {
                    GameObject& o = t.Object("O", {0, 0});
                    // The flat left side at -0.5 moves out to -1.5.
                    o.transform().SetLocalScale({3, 1, 1});
                    o.AddComponent<PolygonCollider2D>().SetPoints({{-0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.0f}});
                  },
                  8.5f},
        ShapeCase{"ChildOfAScaledBody",
                  [](Table& t) {
                    GameObject& body = t.Object("Body", {0, 0});
                    // The body's scale applies to the child's offset as well as to its radius: the
                    // centre goes to 2 and the radius to 1, so the left edge is at 1.
                    body.transform().SetLocalScale({2, 2, 1});
                    body.AddComponent<Rigidbody2D>().SetBodyType(RigidbodyType2D::Kinematic);
                    GameObject& child = t.scene().CreateObject("Child", &body.transform());
                    child.transform().SetLocalPosition({1, 0, 0});
                    child.AddComponent<CircleCollider2D>();  // centre (2, 0), radius 1
                  },
                  11.0f},
        ShapeCase{"RescaledAfterItWasBuilt",
                  [](Table& t) {
                    GameObject& o = t.Object("O", {0, 0});
                    o.AddComponent<Rigidbody2D>().SetBodyType(RigidbodyType2D::Static);
                    o.AddComponent<CircleCollider2D>();
                    // The frame makes sure that a shape of the old size exists before the scale
                    // changes; it then has to be rebuilt with a radius of 2.
                    t.Frames(1);
                    o.transform().SetLocalScale({4, 4, 1});
                  },
                  8.0f},
        ShapeCase{"ChildMovedUnderItsBody",
                  [](Table& t) {
                    GameObject& body = t.Object("Body", {0, 0});
                    body.AddComponent<Rigidbody2D>().SetBodyType(RigidbodyType2D::Kinematic);
                    GameObject& child = t.scene().CreateObject("Child", &body.transform());
                    child.AddComponent<CircleCollider2D>();
                    // As above, the shape is first built at the body's centre. Moving the child
                    // has to move it within the body, to a left edge at 2.5.
                    t.Frames(1);
                    child.transform().SetLocalPosition({3, 0, 0});
                  },
                  12.5f},
        ShapeCase{"EdgeHitFromBehind",
                  [](Table& t) {
                    // Wound so that a one-sided edge would face away from the ray.
                    t.Object("O", {0, 0}).AddComponent<EdgeCollider2D>().SetPoints({{0, -1}, {0, 1}});
                  },
                  10.0f}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadShapeCase {
  const char* name;
  // The return type is spelled out in the lambdas below as well, because without it they would try
  // to return a copy of the component.
  std::function<Collider2D&(GameObject&)> build;
};

class ColliderInvalidTest : public ::testing::TestWithParam<BadShapeCase> {};

TEST_P(ColliderInvalidTest, AShapeBox2DCannotTakeIsRefusedWithAWarning) {
  Table t;
  GameObject& o = t.Object("Broken", {0, 0});
  // Starts before the shape is built, so a warning is counted whether it comes from the setter or
  // from a later step.
  LogCapture capture;
  Collider2D& collider = GetParam().build(o);
  t.Frames(3);
  EXPECT_FALSE(collider.HasShape());
  EXPECT_EQ(capture.Count(LogLevel::Warning, "'Broken'"), 1) << "warned once, not every step";
  // A refused shape must be absent from the world, so neither a ray through its place nor a point
  // at its centre may find it.
  EXPECT_FALSE(Physics2D::Raycast(t.scene(), {-10, 0}, {1, 0}).has_value());
  EXPECT_EQ(Physics2D::OverlapPoint(t.scene(), {0, 0}), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Collider, ColliderInvalidTest,
                         ::testing::Values(BadShapeCase{"ZeroRadius",
                                                        [](GameObject& o) -> Collider2D& {
                                                          auto& c = o.AddComponent<CircleCollider2D>();
                                                          c.SetRadius(0.0f);
                                                          return c;
                                                        }},
                                           BadShapeCase{"ZeroScale",
                                                        [](GameObject& o) -> Collider2D& {
                                                          // A scale of 0 in x leaves the box with no width.
                                                          o.transform().SetLocalScale({0, 1, 1});
                                                          return o.AddComponent<BoxCollider2D>();
                                                        }},
                                           BadShapeCase{"NinePoints",
                                                        [](GameObject& o) -> Collider2D& {
                                                          std::vector<Vector2> points;
                                                          // Nine points 40 degrees apart on a circle form a
                                                          // perfectly good convex outline. What is wrong is
                                                          // the count: Box2D takes at most 8 by default.
                                                          for (int i = 0; i < 9; ++i) {
                                                            float a = static_cast<float>(i) * 40.0f * Mathf::Deg2Rad;
                                                            points.push_back({std::cos(a), std::sin(a)});
                                                          }
                                                          auto& c = o.AddComponent<PolygonCollider2D>();
                                                          c.SetPoints(points);
                                                          return c;
                                                        }},
                                           BadShapeCase{"CollinearPoints",
                                                        [](GameObject& o) -> Collider2D& {
                                                          auto& c = o.AddComponent<PolygonCollider2D>();
                                                          // Three points on one line enclose no area, so they
                                                          // make no polygon.
                                                          c.SetPoints({{-1, 0}, {0, 0}, {1, 0}});
                                                          return c;
                                                        }},
                                           BadShapeCase{"EdgeOfOnePoint",
                                                        [](GameObject& o) -> Collider2D& {
                                                          auto& c = o.AddComponent<EdgeCollider2D>();
                                                          c.SetPoints({{0, 0}});
                                                          return c;
                                                        }}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Contacts ---------------------------------------------------------------------------------

TEST(PhysicsContactTest, CollisionReportsTheOtherSideSeenFromEachReceiver) {
  Table t;
  Disc puck = t.AddDisc("Puck", {0, 0}, 0.5f);
  MakeFree(*puck.rb, *puck.collider);
  puck.rb->SetVelocity({6.0f, 0.0f});
  // The near face is at 2.5 and the puck's front at 0.5, so the two units between them take a
  // third of a second at 6. The puck bounces and flies away, which leaves one collision for each
  // side.
  BoxCollider2D& wall = t.AddBlock("Wall", {3, 0}, {1, 10});
  auto& puckLog = puck.object->AddComponent<ContactLog>();
  auto& wallLog = wall.gameObject().AddComponent<ContactLog>();
  t.Frames(60);
  ASSERT_EQ(puckLog.lines, std::vector<std::string>{"collision:Wall"});
  ASSERT_EQ(wallLog.lines, std::vector<std::string>{"collision:Puck"});

  const Collision2D& seenByPuck = puckLog.collisions[0];
  // In what a receiver is told, collider, gameObject and rigidbody are the other party, and the
  // members that start with "other" are its own side. The wall has no body component, so rigidbody
  // is null here.
  EXPECT_EQ(seenByPuck.collider, &wall);
  EXPECT_EQ(seenByPuck.otherCollider, puck.collider);
  EXPECT_EQ(seenByPuck.gameObject, &wall.gameObject());
  EXPECT_EQ(seenByPuck.rigidbody, nullptr);
  EXPECT_EQ(seenByPuck.otherRigidbody, puck.rb);
  ASSERT_FALSE(seenByPuck.contacts.empty());
  EXPECT_NEAR(seenByPuck.contacts[0].point.x, 2.5f, 0.05f);
  EXPECT_NEAR(seenByPuck.contacts[0].normal.x, -1.0f, 1e-4f) << "the puck is pushed back";
  // The relative velocity is the other side's minus one's own: 0 - 6 for the puck and 6 - 0 for
  // the wall. It is the speed before the bounce, not after it.
  EXPECT_NEAR(seenByPuck.relativeVelocity.x, -6.0f, 1e-3f) << "the wall comes at the puck";

  const Collision2D& seenByWall = wallLog.collisions[0];
  EXPECT_EQ(seenByWall.collider, puck.collider);
  EXPECT_EQ(seenByWall.rigidbody, puck.rb);
  ASSERT_FALSE(seenByWall.contacts.empty());
  EXPECT_NEAR(seenByWall.contacts[0].normal.x, 1.0f, 1e-4f);
  EXPECT_NEAR(seenByWall.relativeVelocity.x, 6.0f, 1e-3f);
  EXPECT_LT(puck.rb->Velocity().x, -5.9f) << "and it bounced";
}

struct TriggerCase {
  const char* name;
  // The first two kinds make the zone the trigger, without and with a body. In the third the zone
  // is solid and the moving disc is the trigger.
  enum Kind { StaticZone, KinematicZone, MoverIsTheTrigger } kind;
  float speed;
};

class PhysicsTriggerTest : public ::testing::TestWithParam<TriggerCase> {};

TEST_P(PhysicsTriggerTest, ABodyPassingThroughEntersAndLeavesExactlyOnce) {
  const TriggerCase& c = GetParam();
  Table t;
  GameObject& zone = t.Object("Zone", {0, 0});
  switch (c.kind) {
    case TriggerCase::StaticZone:
      zone.AddComponent<BoxCollider2D>().SetSize({2, 2});
      break;
    case TriggerCase::KinematicZone:
      zone.AddComponent<Rigidbody2D>().SetBodyType(RigidbodyType2D::Kinematic);
      zone.AddComponent<CircleCollider2D>().SetRadius(1.0f);
      break;
    case TriggerCase::MoverIsTheTrigger:
      zone.AddComponent<BoxCollider2D>().SetSize({2, 2});
      break;
  }
  // One trigger in the pair is enough for both sides to get trigger events and no collision, so
  // the expected lines are the same for all kinds.
  if (c.kind != TriggerCase::MoverIsTheTrigger) zone.GetComponent<Collider2D>()->SetTrigger(true);
  Disc mover = t.AddDisc("Mover", {-5, 0}, 0.3f);
  mover.rb->SetLinearDrag(0.0f);
  if (c.kind == TriggerCase::MoverIsTheTrigger) mover.collider->SetTrigger(true);
  mover.rb->SetVelocity({c.speed, 0.0f});
  auto& moverLog = mover.object->AddComponent<ContactLog>();
  auto& zoneLog = zone.AddComponent<ContactLog>();
  float enteredAt = 0.0f;
  // Notes where the mover was when it heard of the entry, which is used at the end to check how
  // late the news came.
  moverLog.onTriggerEnter = [&](Collider2D&) { enteredAt = mover.rb->Position().x; };

  // The mover has to get from -5 past 5. At a speed of 30 that is 20 frames, and the 10 extra
  // leave room for the exit to be reported.
  t.Frames(static_cast<int>(10.0f / c.speed * 60.0f) + 10);
  EXPECT_EQ(moverLog.lines, (std::vector<std::string>{"enter:Zone", "exit:Zone"}));
  EXPECT_EQ(zoneLog.lines, (std::vector<std::string>{"enter:Mover", "exit:Mover"}));
  EXPECT_GT(mover.rb->Position().x, 5.0f);
  EXPECT_NEAR(mover.rb->Velocity().x, c.speed, 1e-4f) << "a trigger pushes nothing";
  // Box2D sees the overlap at the start of the next step; the entry is heard after that step.
  EXPECT_GT(enteredAt, -1.3f);
  // The zone starts at -1 and the mover's radius is 0.3, so they touch at x = -1.3. The entry may
  // be heard up to two steps later: at a speed of 30 that is 1 unit, so anywhere up to -0.29.
  EXPECT_LE(enteredAt, -1.3f + 2.0f * c.speed / 60.0f + 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Physics, PhysicsTriggerTest,
                         ::testing::Values(TriggerCase{"StaticZoneSlow", TriggerCase::StaticZone, 3.0f},
                                           TriggerCase{"StaticZoneFast", TriggerCase::StaticZone, 30.0f},
                                           TriggerCase{"KinematicZone", TriggerCase::KinematicZone, 10.0f},
                                           TriggerCase{"MoverIsTheTrigger", TriggerCase::MoverIsTheTrigger, 10.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PhysicsContactTest, ShapesOfOneColliderTouchingAtOnceAreOneContact) {
  Table t;
  // A trigger line of two segments: the mover overlaps the first, then both, then the second.
  auto& line = t.Object("Line", {0, 0}).AddComponent<EdgeCollider2D>();
  // Both segments touch at x = 0. If contacts were counted by segment, the mover would enter
  // twice, or leave when it left the first one.
  line.SetPoints({{-2, 0}, {0, 0}, {2, 0}});
  line.SetTrigger(true);
  Disc mover = t.AddDisc("Mover", {-4, 0}, 0.3f);
  mover.rb->SetVelocity({3, 0});
  auto& moverLog = mover.object->AddComponent<ContactLog>();
  auto& lineLog = line.gameObject().AddComponent<ContactLog>();
  float enteredAt = 0.0f;
  float leftAt = 0.0f;
  moverLog.onTriggerEnter = [&](Collider2D&) { enteredAt = mover.rb->Position().x; };
  auto& watcher = t.Object("Watcher", {0, 0}).AddComponent<Driver>();
  // Notes where the mover was in the first Update after the exit was heard. The check for 0 keeps
  // later frames from overwriting it.
  watcher.update = [&] {
    if (moverLog.Count("exit:Line") == 1 && leftAt == 0.0f) leftAt = mover.rb->Position().x;
  };
  // And an L of solid segments, which a puck flying into its corner meets on both sides.
  auto& ell = t.Object("Ell", {10, 0}).AddComponent<EdgeCollider2D>();
  // The corner is at (10, 0), with one side going up and the other to the right. A disc coming in
  // along the diagonal touches both at (10.3, 0.3).
  ell.SetPoints({{0, 2}, {0, 0}, {2, 0}});
  Disc cornered = t.AddDisc("Cornered", {12, 2}, 0.3f);
  cornered.rb->SetVelocity({-3, -3});
  auto& corneredLog = cornered.object->AddComponent<ContactLog>();
  t.Frames(150);
  EXPECT_EQ(moverLog.lines, (std::vector<std::string>{"enter:Line", "exit:Line"}));
  EXPECT_EQ(lineLog.lines, (std::vector<std::string>{"enter:Mover", "exit:Mover"}));
  // Touching begins at -2 - 0.3 and ends at 2 + 0.3. The mover covers 0.05 in a step, so the
  // tolerance is about two steps.
  EXPECT_NEAR(enteredAt, -2.3f, 0.11f);
  EXPECT_NEAR(leftAt, 2.3f, 0.11f) << "it left when it left the last segment";
  EXPECT_EQ(corneredLog.lines, std::vector<std::string>{"collision:Ell"});
  EXPECT_NEAR(cornered.rb->Position().x, 10.3f, 0.02f) << "it sits in the corner, against both sides";
  EXPECT_NEAR(cornered.rb->Position().y, 0.3f, 0.02f);
}

TEST(PhysicsContactTest, ADestroyedObjectStopsCollidingBeforeTheFrameEnds) {
  struct Case {
    const char* name;
    bool brickHasBody;
  };
  for (const Case& c : {Case{"StaticBrick", false}, Case{"KinematicBrick", true}}) {
    SCOPED_TRACE(c.name);
    Table t;
    t.app().SetTargetFrameRate(10);  // six fixed steps per frame
    ASSERT_TRUE(t.app().backend().IsHeadless());
    GameObject& brick = t.Object("Brick", {1.0f, 0});
    if (c.brickHasBody) brick.AddComponent<Rigidbody2D>().SetBodyType(RigidbodyType2D::Kinematic);
    brick.AddComponent<BoxCollider2D>();
    Disc puck = t.AddDisc("Puck", {0, 0}, 0.2f);
    MakeFree(*puck.rb, *puck.collider);
    // The gap is 0.5 - 0.2 = 0.3 and the puck covers 0.2 in a step. The brick is destroyed in the
    // first of the six, so by the time the puck gets there it must no longer be solid, although
    // the object lives to the end of the frame.
    puck.rb->SetVelocity({12.0f, 0.0f});  // reaches the brick in the frame's second step
    auto& driver = t.Object("Breaker", {0, 0}).AddComponent<Driver>();
    driver.fixed = [&] {
      // FixedUpdate runs six times in this frame, and the object is still there each time, so the
      // check keeps it from being destroyed more than once.
      if (!brick.IsPendingDestroy()) Destroy(brick);
    };
    auto& log = puck.object->AddComponent<ContactLog>();
    t.Frames(1);
    EXPECT_EQ(t.app().time().stepsThisFrame, 6);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_NEAR(puck.rb->Velocity().x, 12.0f, 1e-4f) << "went through where the brick was";
    // After the frame the puck's body is the one that remains, whether the brick had a body
    // component or a static body of its own.
    EXPECT_EQ(t.world().BodyCount(), 1);
  }
}

struct LeaveCase {
  const char* name;
  // Takes the mover out of the zone without moving it.
  std::function<void(Disc&)> leave;
  bool exitHeard;
};

class PhysicsLeaveTest : public ::testing::TestWithParam<LeaveCase> {};

// The zone listens. It hears an exit when the mover, its body or its collider is merely switched
// off, and none when the object or the collider is destroyed.
TEST_P(PhysicsLeaveTest, AnObjectThatLeavesATriggerWithoutMoving) {
  Table t;
  BoxCollider2D& zone = t.AddBlock("Zone", {0, 0}, {4, 4});
  zone.SetTrigger(true);
  auto& zoneLog = zone.gameObject().AddComponent<ContactLog>();
  Disc mover = t.AddDisc("Mover", {0, 0}, 0.5f);
  // Both are in place from the start, overlapping. The entry has to have been reported before the
  // mover leaves, or the test would pass without showing anything.
  t.Frames(2);
  ASSERT_EQ(zoneLog.lines, std::vector<std::string>{"enter:Mover"});
  GetParam().leave(mover);
  t.Frames(3);
  std::vector<std::string> expected{"enter:Mover"};
  if (GetParam().exitHeard) expected.push_back("exit:Mover");
  EXPECT_EQ(zoneLog.lines, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Physics, PhysicsLeaveTest,
    ::testing::Values(LeaveCase{"DestroyedHearsNoExit", [](Disc& d) { Destroy(*d.object); }, false},
                      LeaveCase{"DeactivatedExits", [](Disc& d) { d.object->SetActive(false); }, true},
                      LeaveCase{"ColliderDisabledExits", [](Disc& d) { d.collider->SetEnabled(false); }, true},
                      LeaveCase{"BodyDisabledExits", [](Disc& d) { d.rb->SetEnabled(false); }, true},
                      LeaveCase{"ColliderDestroyedHearsNoExit", [](Disc& d) { Destroy(*d.collider); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PhysicsContactTest, ADeactivatedObjectComesBackIntoItsTrigger) {
  Table t;
  t.AddBlock("Zone", {0, 0}, {4, 4}).SetTrigger(true);
  Disc mover = t.AddDisc("Mover", {0, 0}, 0.5f);
  // The log is on the mover itself, the side that is switched off, whereas the table of cases
  // before this one listens from the zone.
  auto& log = mover.object->AddComponent<ContactLog>();
  t.Frames(2);
  mover.object->SetActive(false);
  t.Frames(2);
  mover.object->SetActive(true);
  t.Frames(2);
  // Switched off, it hears nothing, its exit included; back on, it enters again.
  EXPECT_EQ(log.lines, (std::vector<std::string>{"enter:Zone", "enter:Zone"}));
  EXPECT_TRUE(mover.rb->IsSimulated());
}

struct HandlerCase {
  const char* name;
  bool destroyPuck;
  bool destroyBrick;
  bool spawn;
  // Has a default so that the rows that do not resize can leave it out.
  bool resizePuck = false;
};

class PhysicsHandlerTest : public ::testing::TestWithParam<HandlerCase> {};

TEST_P(PhysicsHandlerTest, HandlersMayDestroyAndCreateObjects) {
  const HandlerCase& c = GetParam();
  Table t;
  Disc puck = t.AddDisc("Puck", {0, 0}, 0.5f);
  MakeFree(*puck.rb, *puck.collider);
  puck.rb->SetVelocity({10.0f, 0.0f});
  BoxCollider2D& brick = t.AddBlock("Brick", {2.5f, 0}, {1, 1});
  auto& brickLog = brick.gameObject().AddComponent<ContactLog>();
  auto& puckLog = puck.object->AddComponent<ContactLog>();
  // The handlers may destroy either object, so these handles are what is asked afterwards; the
  // pointers in puck and the brick reference would no longer be good.
  Ref<GameObject> puckRef = puck.object;
  Ref<GameObject> brickRef = &brick.gameObject();
  Ref<Rigidbody2D> spark;
  bool handlerSawPosesWritten = false;
  // Counted out here: the logs go with their objects.
  int brickHits = 0;
  int puckHits = 0;
  puckLog.onCollision = [&](const Collision2D&) { ++puckHits; };
  brickLog.onCollision = [&](const Collision2D& hit) {
    ++brickHits;
    // Seen from the brick, the hit's gameObject is the puck; the line below destroys the brick,
    // which is the object running this handler.
    if (c.destroyPuck) Destroy(*hit.gameObject);
    if (c.destroyBrick) Destroy(brickLog.gameObject());
    if (c.spawn) {
      // Creates an object with a body and a shape while contacts are being handed out. Box2D does
      // not allow that during its own step, so this works just because handlers run after it.
      Disc s = t.AddDisc("Spark", {2.5f, 3.0f}, 0.2f);
      s.rb->SetVelocity({0.0f, 5.0f});
      spark = s.rb;
    }
    // The cast holds because the puck's circle is the one thing that can reach the brick.
    if (c.resizePuck) static_cast<CircleCollider2D*>(hit.collider)->SetRadius(0.8f);
    // Delivered after the step: the Transforms already show where the bodies went.
    handlerSawPosesWritten = hit.rigidbody->transform().Position().XY() == hit.rigidbody->Position();
  };
  int hitFrame = -1;
  // Stops after the frame of the first hit, so the checks below see the world right after the
  // handlers ran.
  for (int frame = 0; frame < 60 && hitFrame < 0; ++frame) {
    t.Frames(1);
    if (brickHits > 0) hitFrame = frame;
  }
  ASSERT_GE(hitFrame, 0) << "the puck never reached the brick";
  EXPECT_TRUE(handlerSawPosesWritten);
  if (c.resizePuck) {
    Vector2 centre = puck.rb->Position();
    // The point is 0.7 from the centre, outside the old radius of 0.5 and inside the new one of
    // 0.8. Both the collider and the world query must know the new size.
    EXPECT_TRUE(puck.collider->OverlapPoint(centre + Vector2{0.0f, 0.7f})) << "a handler may change shapes";
    EXPECT_EQ(Physics2D::OverlapPoint(t.scene(), centre + Vector2{0.0f, 0.7f}), puck.collider);
  }
  // The step ended; the frame ended; only now are the destroyed objects gone.
  EXPECT_EQ(static_cast<bool>(puckRef), !c.destroyPuck);
  // The reference to the brick stays untouched here; the handle turns false by itself once the
  // frame has removed the object.
  EXPECT_EQ(static_cast<bool>(brickRef), !c.destroyBrick);
  EXPECT_EQ(static_cast<bool>(spark), c.spawn);
  t.Frames(60);
  // The second run of 60 frames must not bring the same hit again.
  EXPECT_EQ(brickHits, 1);
  // A side whose partner was destroyed by the first side's handler hears nothing of it.
  EXPECT_LE(puckHits, 1);
  // With both objects alive, the puck's side must hear the collision exactly once too. Otherwise
  // it depends on which side was told first.
  if (!c.destroyPuck && !c.destroyBrick) {
    EXPECT_EQ(puckHits, 1);
  }
  // One body for each survivor, and one for the spark: with both destroyed and a spark made that
  // is 1. A body left behind by a destroyed object would raise the count.
  int bodies = (c.destroyPuck ? 0 : 1) + (c.destroyBrick ? 0 : 1) + (c.spawn ? 1 : 0);
  EXPECT_EQ(t.world().BodyCount(), bodies);
  if (spark) {
    // The spark starts at y = 3 with a speed of 5, so one second takes it well beyond 6.
    EXPECT_GT(spark->Position().y, 6.0f) << "what a handler made simulates";
  }
}

INSTANTIATE_TEST_SUITE_P(Physics, PhysicsHandlerTest,
                         ::testing::Values(HandlerCase{"DestroyTheOther", true, false, false},
                                           HandlerCase{"DestroyItself", false, true, false},
                                           HandlerCase{"DestroyBothAndSpawn", true, true, true},
                                           HandlerCase{"SpawnOnly", false, false, true},
                                           HandlerCase{"ResizeTheOther", false, false, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PhysicsContactTest, OnlyActiveEnabledComponentsHearContacts) {
  Table t;
  Disc puck = t.AddDisc("Puck", {0, 0}, 0.5f);
  puck.rb->SetVelocity({10.0f, 0.0f});
  auto& awake = puck.object->AddComponent<ContactLog>();
  auto& disabled = puck.object->AddComponent<ContactLog>();
  // Disabled before the first frame, with an enabled log of the same type on the same object, so
  // the difference is the switch alone.
  disabled.SetEnabled(false);
  // The body's object hears what its child collider meets.
  GameObject& child = t.scene().CreateObject("Nose", &puck.object->transform());
  // The nose is centred on the puck's front with a radius of 0.25, so it reaches 0.75 ahead of the
  // centre while the puck itself reaches 0.5. It therefore meets the wall first and keeps the
  // puck's own circle away from it.
  child.transform().SetLocalPosition({0.5f, 0, 0});
  child.AddComponent<CircleCollider2D>().SetRadius(0.25f);
  auto& childLog = child.AddComponent<ContactLog>();
  t.AddBlock("Wall", {3, 0}, {1, 4});
  t.Frames(30);
  EXPECT_EQ(awake.lines, std::vector<std::string>{"collision:Wall"});
  EXPECT_TRUE(disabled.lines.empty());
  EXPECT_EQ(childLog.lines, std::vector<std::string>{"collision:Wall"});
  ASSERT_EQ(awake.collisions.size(), 1u);
  // Three logs could have heard the hit. The one on the body's object is told which of the body's
  // colliders it was.
  EXPECT_EQ(awake.collisions[0].otherCollider, child.GetComponent<Collider2D>()) << "the nose hit first";
}

TEST(ColliderTest, ADisabledColliderOrInactiveObjectLetsThingsThrough) {
  struct Case {
    const char* name;
    std::function<void(BoxCollider2D&)> off;
    std::function<void(BoxCollider2D&)> on;
  };
  const Case cases[] = {
      {"DisabledCollider", [](BoxCollider2D& w) { w.SetEnabled(false); }, [](BoxCollider2D& w) { w.SetEnabled(true); }},
      {"InactiveObject", [](BoxCollider2D& w) { w.gameObject().SetActive(false); },
       [](BoxCollider2D& w) { w.gameObject().SetActive(true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Table t;
    BoxCollider2D& wall = t.AddBlock("Wall", {3, 0}, {1, 4});
    c.off(wall);
    // Being off takes the shape out of the world at once, without a frame in between, and
    // switching on brings it back just as directly.
    EXPECT_FALSE(wall.HasShape());
    Disc first = t.AddDisc("First", {0, 0}, 0.5f);
    first.rb->SetVelocity({10.0f, 0.0f});
    t.Frames(60);
    EXPECT_GT(first.rb->Position().x, 5.0f) << "passed through";
    c.on(wall);
    EXPECT_TRUE(wall.HasShape());
    // Starts a unit higher than the first, still within the wall's height of 4. Its centre can get
    // no further than 2.5 - 0.5 = 2.
    Disc second = t.AddDisc("Second", {0, 1}, 0.5f);
    second.rb->SetVelocity({10.0f, 0.0f});
    t.Frames(60);
    EXPECT_LT(second.rb->Position().x, 2.5f) << "stopped by the wall again";
  }
}

// --- Queries ----------------------------------------------------------------------------------

struct RayCase {
  const char* name;
  // Names and not numbers, since the numbers come from the settings and can be looked up just
  // after the Table exists.
  std::vector<const char*> layers;  // empty: everything
  float distance;
  const char* expected;  // object name, or nullptr for no hit
  float expectedDistance;
};

class RaycastTest : public ::testing::TestWithParam<RayCase> {};

// The sensor covers x from 0.75 to 1.25, the puck starts at 2.5 and the wall at 5.5. The sensor is
// on the Wall layer, so a mask of Wall alone still has to skip it for being a trigger.
TEST_P(RaycastTest, FindsTheNearestSolidColliderOnTheMaskedLayers) {
  const RayCase& c = GetParam();
  Table t;
  // Along +x: a trigger on the Wall layer, a puck, a wall.
  t.AddBlock("Sensor", {1.0f, 0}, {0.5f, 2}, Layer("Wall")).SetTrigger(true);
  t.AddDisc("Puck", {3.0f, 0}, 0.5f, RigidbodyType2D::Dynamic, Layer("Puck"));
  t.AddBlock("Wall", {6.0f, 0}, {1, 4}, Layer("Wall"));
  uint32_t mask = LayerMask::kEverything;
  if (!c.layers.empty()) {
    // The mask is built by adding one bit for each name; an empty list leaves the mask that lets
    // everything through.
    mask = 0;
    for (const char* name : c.layers) mask |= LayerMask::Bit(Layer(name));
  }
  // The direction is deliberately not of unit length. Distances are still in world units, so a ray
  // of length 2 must not reach the puck at 2.5.
  auto hit = Physics2D::Raycast(t.scene(), {0, 0}, {2, 0}, c.distance, mask);
  auto fromApp = Physics2D::Raycast(t.app(), {0, 0}, {2, 0}, c.distance, mask);
  if (c.expected == nullptr) {
    // The message is built just when the check fails, that is when there is a hit, so reading
    // through it is fine here.
    EXPECT_FALSE(hit.has_value()) << hit->collider->gameObject().Name();
    EXPECT_FALSE(fromApp.has_value());
    // There is no hit to read from in these cases, so the checks below must not run.
    return;
  }
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->collider->gameObject().Name(), c.expected);
  EXPECT_NEAR(hit->distance, c.expectedDistance, 1e-4f);
  EXPECT_NEAR(hit->point.x, c.expectedDistance, 1e-4f);
  EXPECT_NEAR(hit->normal.x, -1.0f, 1e-5f);
  // The ray is cut to the longest one the physics will cast, and the fraction refers to that
  // length. With an infinite distance it has to be multiplied by the limit instead.
  float reach = std::min(c.distance, Physics2D::kMaxRayLength);
  EXPECT_NEAR(hit->fraction * reach, c.expectedDistance, 1e-3f);
  ASSERT_TRUE(fromApp.has_value());
  EXPECT_EQ(fromApp->collider, hit->collider);
}

constexpr float kEndless = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(Raycast, RaycastTest,
                         ::testing::Values(RayCase{"WallMaskSkipsTheNearerPuck", {"Wall"}, kEndless, "Wall", 5.5f},
                                           RayCase{"PuckMask", {"Puck"}, kEndless, "Puck", 2.5f},
                                           RayCase{"EverythingSkipsTheTrigger", {}, kEndless, "Puck", 2.5f},
                                           RayCase{"TwoLayers", {"Goal", "Wall"}, 10.0f, "Wall", 5.5f},
                                           RayCase{"NothingOnTheLayer", {"Goal"}, kEndless, nullptr, 0.0f},
                                           RayCase{"TooShort", {}, 2.0f, nullptr, 0.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RaycastEdgeCaseTest, RayStartingInsideAShapeMissesIt) {
  Table t;
  t.AddBlock("Around", {0, 0}, {4, 4});
  t.AddBlock("Beyond", {5, 0}, {1, 1});
  // The block around the origin reaches 2 units each way, so the ray begins inside it and goes on
  // to the next shape.
  auto hit = Physics2D::Raycast(t.scene(), {0, 0}, {1, 0});
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->collider->gameObject().Name(), "Beyond");
  EXPECT_FALSE(Physics2D::Raycast(t.scene(), {0, 0}, {0, 0}).has_value()) << "no direction, no ray";
}

TEST(ColliderTest, OverlapPointFindsTriggersAndSolidsOnTheMask) {
  Table t;
  BoxCollider2D& trap = t.AddBlock("Trap", {0, 0}, {2, 2}, Layer("Trap"));
  trap.SetTrigger(true);
  Disc puck = t.AddDisc("Puck", {0.5f, 0}, 0.5f, RigidbodyType2D::Dynamic, Layer("Puck"));
  // The trap covers x from -1 to 1 and the puck from 0 to 1, so 0.6 lies in both. Unlike a ray, a
  // point query reports triggers too.
  EXPECT_EQ(Physics2D::OverlapPoint(t.scene(), {0.6f, 0}), &trap) << "of two, the one made first";
  EXPECT_EQ(Physics2D::OverlapPoint(t.scene(), {0.6f, 0}, LayerMask::GetMask({"Puck"})), puck.collider);
  // The point is near the trap's corner, where a circle of the same half-width would not reach, so
  // the shape itself is tested and not just its extent. The mask keeps the puck out.
  EXPECT_EQ(Physics2D::OverlapPoint(t.app(), {-0.9f, 0.9f}, LayerMask::GetMask({"Trap"})), &trap);
  EXPECT_EQ(Physics2D::OverlapPoint(t.scene(), {1.5f, 0}, LayerMask::GetMask({"Trap"})), nullptr);
  EXPECT_TRUE(puck.collider->OverlapPoint({0.9f, 0}));
  // The puck's centre is at 0.5, so 0.9 is 0.4 away and inside, while 1.1 is 0.6 away and outside.
  EXPECT_FALSE(puck.collider->OverlapPoint({1.1f, 0}));
}

// --- Layers -----------------------------------------------------------------------------------

struct PairCase {
  const char* a;
  const char* b;
  bool collide;
};

class LayerCollisionTest : public ::testing::TestWithParam<PairCase> {};

// The pair is checked in two ways: by asking the matrix and by letting two discs fly at each
// other. The first alone would not show that Box2D was told.
TEST_P(LayerCollisionTest, TheMatrixFromSettingsDecidesWhoMeets) {
  const PairCase& c = GetParam();
  Table t;
  Disc a = t.AddDisc("A", {-2, 0}, 0.5f, RigidbodyType2D::Dynamic, Layer(c.a));
  Disc b = t.AddDisc("B", {2, 0}, 0.5f, RigidbodyType2D::Dynamic, Layer(c.b));
  MakeFree(*a.rb, *a.collider);
  MakeFree(*b.rb, *b.collider);
  // The gap between the discs is 3 and closes at 8 units per second, so they meet after 0.375 s,
  // well within the 60 frames.
  a.rb->SetVelocity({4, 0});
  b.rb->SetVelocity({-4, 0});
  auto& log = a.object->AddComponent<ContactLog>();
  t.Frames(60);
  EXPECT_EQ(PhysicsSystem::Get(t.app()).Layers().Collides(Layer(c.a), Layer(c.b)), c.collide);
  if (c.collide) {
    EXPECT_EQ(log.lines, std::vector<std::string>{"collision:B"});
    EXPECT_LT(a.rb->Position().x, -1.0f);
    // Two equal discs in a fully elastic head-on hit exchange their velocities, so A goes back at
    // the speed B came with.
    EXPECT_NEAR(a.rb->Velocity().x, -4.0f, 1e-3f);
  } else {
    EXPECT_TRUE(log.lines.empty());
    EXPECT_GT(a.rb->Position().x, 1.0f) << "passed through";
    EXPECT_NEAR(a.rb->Velocity().x, 4.0f, 1e-5f);
  }
}

INSTANTIATE_TEST_SUITE_P(Layer, LayerCollisionTest,
                         ::testing::Values(PairCase{"Puck", "Puck", true}, PairCase{"Puck", "Wall", true},
                                           PairCase{"Puck", "Paddle", true}, PairCase{"Paddle", "Wall", false},
                                           PairCase{"Wall", "Paddle", false}, PairCase{"UI", "Puck", false},
                                           PairCase{"Default", "Trap", true}),
                         [](const auto& info) { return std::string(info.param.a) + "With" + info.param.b; });

TEST(LayerRuntimeTest, ChangesAtRunTimeApplyToContactsAlreadyMade) {
  Table t;
  Disc puck = t.AddDisc("Puck", {0, 0}, 0.5f, RigidbodyType2D::Dynamic, Layer("Puck"));
  puck.rb->SetVelocity({0, -2});
  // The floor's top is at -0.5 and the puck's radius is 0.5, so they touch from the start and the
  // contact exists before the layer changes.
  t.AddBlock("Floor", {0, -1}, {10, 1}, Layer("Wall"));
  t.Frames(30);
  EXPECT_NEAR(puck.rb->Position().y, 0.0f, 0.02f) << "resting on the floor";

  // An object moved to an ignored layer drops through what it was touching.
  puck.object->SetLayer(Layer("Paddle"));
  // The floor took the first velocity away and there is no gravity, so the puck needs a new push
  // to show that nothing holds it.
  puck.rb->SetVelocity({0, -2});
  t.Frames(60);
  EXPECT_LT(puck.rb->Position().y, -1.0f);

  // And a pair switched back on meets again.
  Disc other = t.AddDisc("Other", {3, 0}, 0.5f, RigidbodyType2D::Dynamic, Layer("Paddle"));
  other.rb->SetVelocity({0, -2});
  // Called after the disc and the floor were made, so the new rule has to reach shapes that
  // already exist and not just those created later. Without it the disc would go through, as the
  // puck just did.
  PhysicsSystem::Get(t.app()).SetLayerCollision(Layer("Paddle"), Layer("Wall"), true);
  t.Frames(60);
  EXPECT_NEAR(other.rb->Position().y, 0.0f, 0.02f);
}

TEST(LayerMatrixTest, ReadsLayersAndIgnoredPairs) {
  LogCapture capture;
  // A layer's number is its place in the list, so Paddle is 2. Pairs are given by name and apply
  // both ways, although each is written once.
  LayerMatrix m = LayerMatrix::FromJson(
      json::parse(R"({"layers": ["Default", "Puck", "Paddle"], "ignore": [["Paddle", "Puck"], ["Paddle", "Paddle"]]})"),
      "settings.json");
  EXPECT_EQ(capture.Lines().size(), 0u);
  EXPECT_EQ(m.IndexOf("Paddle"), 2);
  EXPECT_EQ(m.IndexOf("Wall"), -1);
  EXPECT_EQ(m.Name(1), "Puck");
  // A number outside the matrix gives an empty name rather than an error.
  EXPECT_EQ(m.Name(40), "");
  EXPECT_FALSE(m.Collides(1, 2));
  EXPECT_FALSE(m.Collides(2, 1));
  EXPECT_FALSE(m.Collides(2, 2));
  EXPECT_TRUE(m.Collides(1, 1));
  EXPECT_TRUE(m.Collides(0, 2));
  EXPECT_TRUE(m.Collides(31, 2)) << "unnamed layers collide with everything";
  // Paddle ignores Puck and itself, so bits 1 and 2 are cleared and the mask is 0xFFFFFFF9.
  EXPECT_EQ(m.CollisionMask(2), ~(LayerMask::Bit(1) | LayerMask::Bit(2)));
}

TEST(LayerMatrixTest, BadEntriesAreWarnedAboutAndTheRestApplies) {
  struct Case {
    const char* physics;
    int warnings;
  };
  // Each row has one good pair, Puck with itself, next to what is wrong, so the loop can check
  // that the good part was still taken. The fourth row has two faults, a pair with one name and a
  // plain string, and so two warnings.
  const Case cases[] = {
      {R"({"layers": ["Default", "Puck", 7], "ignore": [["Puck", "Puck"]]})", 1},
      {R"({"layers": ["Default", "Puck", "Puck"], "ignore": [["Puck", "Puck"]]})", 1},
      {R"({"layers": ["Default", "Puck"], "ignore": [["Puck", "Goal"], ["Puck", "Puck"]]})", 1},
      {R"({"layers": ["Default", "Puck"], "ignore": [["Puck"], "Puck", ["Puck", "Puck"]]})", 2},
      {R"({"layers": ["Default", "Puck"], "ignore": [["Puck", "Puck"]], "gravity": [0, -9]})", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.physics);
    LogCapture capture;
    LayerMatrix m = LayerMatrix::FromJson(json::parse(c.physics), "settings.json");
    EXPECT_EQ(capture.Count(LogLevel::Warning, "settings.json"), c.warnings);
    // In the row that names Puck twice this also shows that the first place counts and the second
    // does not move it.
    EXPECT_EQ(m.IndexOf("Puck"), 1);
    EXPECT_FALSE(m.Collides(1, 1));
    EXPECT_TRUE(m.Collides(0, 1));
  }
  LogCapture capture;
  // A document that is not an object gives one warning and the default matrix.
  LayerMatrix notAnObject = LayerMatrix::FromJson(json::parse("[1, 2]"), "settings.json");
  EXPECT_EQ(capture.Count(LogLevel::Warning, "settings.json"), 1);
  EXPECT_EQ(notAnObject, LayerMatrix());
}

TEST(LayerMatrixTest, TheGamesSettingsNameTheLayers) {
  Table t;  // reads assets/settings.json
  EXPECT_EQ(LayerMask::NameToLayer("Default"), 0);
  EXPECT_EQ(LayerMask::NameToLayer("Puck"), 1);
  EXPECT_EQ(LayerMask::NameToLayer("Wall"), 3);
  EXPECT_EQ(LayerMask::NameToLayer("Nowhere"), -1);
  EXPECT_EQ(LayerMask::LayerToName(2), "Paddle");
  // Puck is layer 1 and Wall is layer 3, so the mask is 2 + 8 = 10.
  EXPECT_EQ(LayerMask::GetMask({"Puck", "Wall"}), (1u << 1) | (1u << 3));
  LogCapture capture;
  // The unknown name adds no bit and the known one still counts. One warning is logged, since a
  // silent gap in a mask is hard to find.
  EXPECT_EQ(LayerMask::GetMask({"Puck", "Nowhere"}), 1u << 1);
  EXPECT_EQ(capture.Count(LogLevel::Warning, "Nowhere"), 1);
  const LayerMatrix& m = PhysicsSystem::Get(t.app()).Layers();
  EXPECT_FALSE(m.Collides(Layer("Paddle"), Layer("Wall")));
  EXPECT_TRUE(m.Collides(Layer("Puck"), Layer("Paddle")));
}

TEST(LayerMatrixTest, WithoutAPhysicsMemberEverythingCollides) {
  enginetest::ScratchFolder folder;
  folder.Write("settings.json", R"({"scenes": ["Game"]})");
  enginetest::HeadlessApp h;
  // The folder has to be set before the physics system is first asked for, because that is when
  // the settings are read.
  engine::Resources::Of(*h.app).SetRoot(folder.path());
  LogCapture capture;
  PhysicsSystem& physics = PhysicsSystem::Get(*h.app);
  // Leaving the physics part out of the settings is allowed, so it must not be warned about.
  EXPECT_EQ(capture.Lines().size(), 0u);
  EXPECT_EQ(physics.Layers(), LayerMatrix());
  for (int a = 0; a < LayerMatrix::kLayerCount; ++a)
    EXPECT_EQ(physics.Layers().CollisionMask(a), LayerMask::kEverything);
  // The game's own layer names are gone with these settings, while Default is there without being
  // listed.
  EXPECT_EQ(LayerMask::NameToLayer("Puck"), -1);
  EXPECT_EQ(LayerMask::NameToLayer("Default"), 0);
}

// --- Worlds, scenes, repeatability ------------------------------------------------------------------

TEST(PhysicsStepTest, BothLoadedScenesStepAndALoadTearsTheOldWorldDown) {
  enginetest::HeadlessApp h;
  // Both scenes are built by the same function, so the second one's puck must be back at the start
  // and not carry on from the first one's.
  auto build = [](Scene& scene) {
    GameObject& o = scene.CreateObject("Puck");
    o.AddComponent<Rigidbody2D>().SetVelocity({1, 0});
    o.AddComponent<CircleCollider2D>();
    scene.CreateObject("Wall").AddComponent<BoxCollider2D>().transform().SetPosition({0, -3, 0});
    return true;
  };
  engine::SceneManager::Of(*h.app).SetBuildList({{"One", build}, {"Two", build}});
  ASSERT_TRUE(engine::SceneManager::Of(*h.app).LoadSceneNow(0));
  GameObject& keeper = h.scene().CreateObject("Keeper");
  auto& keeperBody = keeper.AddComponent<Rigidbody2D>();
  keeper.AddComponent<CircleCollider2D>();
  keeper.transform().SetPosition({0, 10, 0});
  keeperBody.SetVelocity({0, 2});
  // The keeper already has a body in the scene's world. Moving it to the persistent scene has to
  // move the body into that scene's world with its velocity.
  engine::SceneManager::Of(*h.app).DontDestroyOnLoad(keeper);
  h.Frames(30);
  PhysicsSystem& physics = PhysicsSystem::Get(*h.app);
  ASSERT_NE(physics.FindWorld(engine::SceneManager::Of(*h.app).Persistent()), nullptr);
  EXPECT_EQ(physics.FindWorld(engine::SceneManager::Of(*h.app).Persistent())->BodyCount(), 1) << "the keeper moved worlds";
  // The puck and the wall are left; the keeper's body would make it 3 if it had stayed behind.
  EXPECT_EQ(physics.FindWorld(h.scene())->BodyCount(), 2);
  // 30 frames are half a second: the keeper rises by 1 and the puck goes 0.5 to the right, each in
  // its own world.
  EXPECT_NEAR(keeper.transform().Position().y, 11.0f, 1e-3f);
  EXPECT_NEAR(h.scene().Find("Puck")->transform().Position().x, 0.5f, 1e-3f);

  // The load is carried out at the end of the next frame, in which the old scene is still stepped,
  // so that frame counts for the keeper.
  engine::SceneManager::Of(*h.app).LoadScene(1);
  h.Frames(1);
  EXPECT_EQ(h.scene().Name(), "Two");
  h.Frames(30);
  ASSERT_NE(physics.FindWorld(h.scene()), nullptr);
  EXPECT_EQ(physics.FindWorld(h.scene())->BodyCount(), 2) << "only the new scene's bodies";
  EXPECT_NEAR(h.scene().Find("Puck")->transform().Position().x, 0.5f, 0.02f);
  // The keeper has been stepped 30 + 1 + 30 = 61 times, so it has lost no step to the load.
  EXPECT_NEAR(keeper.transform().Position().y, 10.0f + 2.0f * 61.0f / 60.0f, 1e-3f) << "the keeper went on moving";
  EXPECT_NEAR(keeperBody.Velocity().y, 2.0f, 1e-5f);
}

// A reload repeats the scene's name and build index, and usually its address too; the new scene
// must still start on a world of its own, not on what the old scene left in its world.
TEST(PhysicsStepTest, AReloadedSceneStartsOnAFreshWorldAndTheOldOneIsDropped) {
  struct Reload {
    const char* name;
    std::function<void(SceneManager&)> run;
  };
  // The two ways differ in time: ReloadActive takes effect at the end of a frame, LoadSceneNow
  // within the call.
  const std::vector<Reload> reloads = {
      {"ReloadActive", [](SceneManager& scenes) { EXPECT_TRUE(scenes.ReloadActive()); }},
      {"LoadSceneNow", [](SceneManager& scenes) { EXPECT_TRUE(scenes.LoadSceneNow(0)); }},
  };
  for (const Reload& reload : reloads) {
    SCOPED_TRACE(reload.name);
    enginetest::HeadlessApp h;
    SceneManager::Of(*h.app).SetBuildList({{"Table", [](Scene& scene) {
                                     GameObject& puck = scene.CreateObject("Puck");
                                     puck.AddComponent<Rigidbody2D>().SetVelocity({1, 0});
                                     puck.AddComponent<CircleCollider2D>();
                                     return true;
                                   }}});
    ASSERT_TRUE(SceneManager::Of(*h.app).LoadSceneNow(0));
    h.Frames(1);
    PhysicsSystem& physics = PhysicsSystem::Get(*h.app);
    // The id is copied out, because after the reload the old scene cannot be asked and a new one
    // may stand at the same address.
    const uint64_t oldId = h.scene().Id();
    // This pointer is used just up to the reload; afterwards the old world is looked up by id
    // instead.
    PhysicsWorld* old = physics.FindWorld(h.scene());
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->SceneId(), oldId);
    // What only the old world holds: a body added in play and a gravity set on it.
    GameObject& dropped = h.scene().CreateObject("Dropped");
    dropped.AddComponent<Rigidbody2D>();
    dropped.AddComponent<CircleCollider2D>();
    dropped.transform().SetPosition({0, 5, 0});
    // Gravity belongs to the world and not to the scene's data, so it gives away a world that was
    // kept.
    old->SetGravity({0.0f, -10.0f});
    h.Frames(1);
    ASSERT_EQ(old->BodyCount(), 2);

    reload.run(SceneManager::Of(*h.app));
    // Needed for ReloadActive, which does its work when this frame ends.
    h.Frames(1);
    Scene& fresh = h.scene();
    EXPECT_EQ(fresh.Name(), "Table");
    EXPECT_NE(fresh.Id(), oldId);
    // Asked by number: a search by the scene's name or address could find the new world and hide
    // an old one that was left over.
    EXPECT_EQ(physics.FindWorld(oldId), nullptr) << "the old scene's world went with it";
    PhysicsWorld* world = physics.FindWorld(fresh);
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->SceneId(), fresh.Id());
    // The dropped body was not part of the builder, so 2 here would mean that the old world was
    // taken over.
    EXPECT_EQ(world->BodyCount(), 1) << "only the puck the scene is built with";
    EXPECT_EQ(world->Gravity(), Vector2::Zero());
    EXPECT_EQ(Physics2D::OverlapPoint(fresh, {0, 5}, LayerMask::kEverything), nullptr);
    GameObject* puck = fresh.Find("Puck");
    ASSERT_NE(puck, nullptr);
    h.Frames(30);
    EXPECT_NEAR(puck->transform().Position().y, 0.0f, 1e-6f) << "no gravity from the old world";
    // Half a second at 1 unit per second is about 0.5. A puck that stands still would pass the
    // gravity check for the wrong reason.
    EXPECT_GT(puck->transform().Position().x, 0.4f) << "the new puck is simulated";
  }
}

// One table: walls, a bullet puck and two paddles driven by MovePosition.
std::vector<Vector2> PlayTable() {
  // The table is local, so two calls share nothing and each starts from the same state.
  Table t;
  t.AddWalls({3.0f, 5.0f}, {0.1f, 0.9f}, Layer("Wall"));
  Disc puck = t.AddDisc("Puck", {0.1f, 0.2f}, 0.3f, RigidbodyType2D::Dynamic, Layer("Puck"));
  puck.rb->SetBullet(true);
  puck.rb->SetVelocity({7.0f, 23.0f});
  Disc top = t.AddDisc("Top", {0, 4}, 0.5f, RigidbodyType2D::Kinematic, Layer("Paddle"));
  Disc bottom = t.AddDisc("Bottom", {0, -4}, 0.5f, RigidbodyType2D::Kinematic, Layer("Paddle"));
  // Counts steps instead of reading a clock, so the paddles' paths are the same function of the
  // step number in each run.
  int step = 0;
  auto& driver = t.Object("Players", {0, 0}).AddComponent<Driver>();
  driver.fixed = [&] {
    float s = static_cast<float>(step++) / 60.0f;
    // The top paddle swings between y 2.5 and 4.5 and the bottom one mirrors it, each up to 2.5 to
    // the side, so they cross the puck's way at changing speeds.
    top.rb->MovePosition({2.5f * std::sin(s * 3.1f), 3.5f + std::sin(s * 7.0f)});
    bottom.rb->MovePosition({2.5f * std::cos(s * 2.3f), -3.5f + std::sin(s * 5.0f)});
  };
  std::vector<Vector2> trace;
  // Ten seconds of play, with the puck and one paddle written down after each frame: 1200 points.
  for (int frame = 0; frame < 600; ++frame) {
    t.Frames(1);
    trace.push_back(puck.rb->Position());
    trace.push_back(top.rb->Position());
  }
  return trace;
}

TEST(PhysicsStepTest, TheSameInputsGiveTheSameGameBitForBit) {
  std::vector<Vector2> first = PlayTable();
  std::vector<Vector2> second = PlayTable();
  ASSERT_EQ(first.size(), second.size());
  for (std::size_t i = 0; i < first.size(); ++i) {
    // Bits and not values are compared, so even a zero of the other sign counts as a difference. A
    // tiny deviation would grow with each bounce, and the index shows where it began.
    ASSERT_EQ(std::bit_cast<uint32_t>(first[i].x), std::bit_cast<uint32_t>(second[i].x)) << i;
    ASSERT_EQ(std::bit_cast<uint32_t>(first[i].y), std::bit_cast<uint32_t>(second[i].y)) << i;
  }
  // The puck did get around: it is not where it started.
  EXPECT_GT(Vector2::Distance(first.front(), first.back()), 0.1f);
}

TEST(PhysicsStepTest, GravityIsZeroUntilSet) {
  Table t;
  EXPECT_EQ(t.world().Gravity(), Vector2::Zero());
  Disc ball = t.AddDisc("Ball", {0, 0}, 0.5f);
  t.Frames(10);
  // Exactly zero and not nearly, since nothing acts on the ball.
  EXPECT_EQ(ball.rb->Position(), Vector2::Zero());
  // The ball must be standing still for lack of gravity, not because it was left out of the
  // simulation.
  EXPECT_TRUE(ball.rb->IsSimulated());
  // Set on a world that is already running, with a ball that has been at rest, so the change has
  // to reach a body that was not moving.
  t.world().SetGravity({0.0f, -10.0f});
  ball.rb->SetGravityScale(2.0f);
  t.Frames(60);
  // v = g·s·t = 20 after one second, give or take Box2D's semi-implicit integration.
  EXPECT_NEAR(ball.rb->Velocity().y, -20.0f, 1e-3f);
}

}  // namespace
}  // namespace engine
