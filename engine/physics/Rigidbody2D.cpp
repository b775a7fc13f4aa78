/*
 * Ties a component's authored settings and its Transform to a Box2D body, which is created lazily
 * and registered with the scene's world. Data runs both ways: before a step, changed settings and
 * a moved Transform are pushed into the body, and after it the body's new pose is written back.
 * Two recorded poses, the Transform's and the body's, tell which side changed, so each write to
 * either is followed by a fresh recording. A step needs SyncBeforeStep, BeginMove, the Box2D step,
 * EndMove and WriteBack in that order. Angles are degrees outside and radians inside Box2D.
 */
#include "engine/physics/Rigidbody2D.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/Reflect.h"
#include "engine/log/Log.h"
#include "engine/object/Scene.h"
#include "engine/object/Transform.h"
#include "engine/physics/Box2DBridge.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

using namespace physics_detail;

namespace {
// Box2D divides by the mass; a zero or negative one from data would poison the step.
constexpr float kMinMass = 1e-4f;

// Accept compares against this function's address to choose its message, so another validator
// would be reported with the "a finite number" wording unless Accept learns of it.
bool NonNegative(float v) { return std::isfinite(v) && v >= 0.0f; }
bool FiniteValue(float v) { return std::isfinite(v); }
bool FinitePose(Vector2 p, float degrees) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(degrees); }

// Box2D asserts on a negative or non-finite damping and divides by a non-finite mass: such a
// value is refused and the body keeps what it had.
bool Accept(float value, bool (*valid)(float), const GameObject& object, const char* field) {
  if (valid(value)) return true;
  Log::Error("Rigidbody2D on '{}': {} {} refused; it must be {}", object.Name(), field, value,
             valid == NonNegative ? "a finite number of at least 0" : "a finite number");
  return false;
}

// Written as "return if large enough" so that a NaN, which fails every comparison, falls through
// and is replaced too. A mass of 0 or -3 becomes 0.0001.
void KeepMassPositive(float& mass, const GameObject& object) {
  if (mass >= kMinMass) return;
  Log::Warning("Rigidbody2D on '{}': mass {} is not positive; using {}", object.Name(), mass, kMinMass);
  mass = kMinMass;
}
}  // namespace

Rigidbody2D::~Rigidbody2D() {
  // Reached without OnDestroy when the object goes down with its scene's last rites; nothing
  // here may touch the Transform, which can be gone already.
  Release();
}

// Fields land in authored_ and not in the body. A body that already exists picks them up in
// SyncBeforeStep, which sees that authored_ and applied_ differ. Mass has no check here because
// KeepMassPositive raises it before it is used.
void Rigidbody2D::Reflect(Reflector& r) {
  r.Field("bodyType", authored_.bodyType);
  r.Field("mass", authored_.mass);
  r.Field("linearDrag", authored_.linearDrag, NonNegative, "a number of at least 0");
  r.Field("angularDrag", authored_.angularDrag, NonNegative, "a number of at least 0");
  r.Field("gravityScale", authored_.gravityScale);
  r.Field("bullet", authored_.bullet);
  r.Field("freezeRotation", authored_.freezeRotation);
}

void Rigidbody2D::OnEnable() {
  EnsureBody();
  // A Transform with a non-finite pose yields no body. The component is registered by then, so
  // SyncBeforeStep can try again on later steps.
  if (body_ == nullptr) return;
  if (!body_->IsEnabled()) body_->SetEnabled(true);
  // The object may have been moved while it was switched off.
  SyncBeforeStep();
  // Starts the drawn motion afresh, so that DrawPose does not blend from a pose held before the
  // object was switched off.
  ForgetStepMotion();
}

// The body is kept, with its velocity and fixtures, so enabling again resumes it instead of
// building a new one. Box2D ends its contacts when it is disabled.
void Rigidbody2D::OnDisable() {
  if (body_ != nullptr && body_->IsEnabled()) body_->SetEnabled(false);
}

void Rigidbody2D::OnDestroy() { Release(); }

// Can run twice, from OnDestroy and then from the destructor: the second call finds both pointers
// null and does nothing. The body goes first because DestroyBody still needs world_.
void Rigidbody2D::Release() {
  DestroyBody();
  if (world_ != nullptr) {
    world_->Unregister(*this);
    world_ = nullptr;
  }
}

bool Rigidbody2D::ShouldSimulate() const {
  return Enabled() && gameObject().ActiveInHierarchy() && !IsPendingDestroy() && !gameObject().IsPendingDestroy();
}

// The world is looked up and joined once, on first need, and the pointer is kept until Release or
// MoveToWorld changes it.
PhysicsWorld& Rigidbody2D::World() {
  if (world_ == nullptr) {
    world_ = &PhysicsSystem::Get(app()).WorldFor(scene());
    world_->Register(*this);
  }
  return *world_;
}

void Rigidbody2D::EnsureBody() {
  if (body_ != nullptr) return;
  PhysicsWorld& world = World();  // registered first, so the steps try again once the pose is good
  const Transform& t = transform();
  if (!AcceptPose(t.Position().XY(), WorldAngle(t))) return;
  KeepMassPositive(authored_.mass, gameObject());
  b2BodyDef def;
  def.type = ToB2(authored_.bodyType);
  def.position = ToB2(t.Position().XY());
  def.angle = WorldAngle(t) * Mathf::Deg2Rad;
  // Velocities set while there was no body, or saved by MoveToWorld, take effect here.
  def.linearVelocity = ToB2(initialVelocity_);
  def.angularVelocity = initialAngularVelocity_ * Mathf::Deg2Rad;
  def.linearDamping = authored_.linearDrag;
  def.angularDamping = authored_.angularDrag;
  def.gravityScale = authored_.gravityScale;
  def.bullet = authored_.bullet;
  def.fixedRotation = authored_.freezeRotation;
  def.enabled = ShouldSimulate();
  def.userData.pointer = UserPointer(this);
  body_ = world.Box2D().CreateBody(&def);
  // Marks the settings as already in the body; otherwise the next sync would apply them all again.
  applied_ = authored_;
  RecordPose();
  ForgetStepMotion();
  // The new body has no fixtures yet, so this takes the no-area branch: the full mass at the
  // origin and no rotational inertia.
  RefreshMass();
  // Colliders that were static on their own until now move onto this body.
  for (std::size_t i = 0; i < world.colliders_.size(); ++i) {
    Collider2D* c = world.colliders_[i];
    // Picks colliders that are already built, sit on some other body and now resolve to this one.
    // Those without a body are left alone.
    if (c->body_ != nullptr && c->rigidbody_ != this && c->FindRigidbody() == this) c->Build();
  }
}

// The list is emptied and body_ cleared before Box2D is called, so code reached from the contact
// callbacks or from DetachFromBody finds no half-destroyed body and cannot disturb the loop over
// the attached colliders.
void Rigidbody2D::DestroyBody() {
  if (body_ == nullptr) return;
  std::vector<Collider2D*> attached;
  attached.swap(colliders_);
  b2Body* body = body_;
  body_ = nullptr;
  // Ends the body's contacts; the listener still finds the colliders, which are alive.
  world_->Box2D().DestroyBody(body);
  for (Collider2D* c : attached) c->DetachFromBody();
}

void Rigidbody2D::ApplySettings() {
  if (body_ == nullptr) return;
  KeepMassPositive(authored_.mass, gameObject());
  b2BodyType type = ToB2(authored_.bodyType);
  // The type, bullet and rotation setters are called on a real change only. Changing the type
  // makes Box2D drop the body's contacts, and changing fixed rotation zeroes its spin.
  if (body_->GetType() != type) body_->SetType(type);
  if (body_->IsBullet() != authored_.bullet) body_->SetBullet(authored_.bullet);
  if (body_->IsFixedRotation() != authored_.freezeRotation) body_->SetFixedRotation(authored_.freezeRotation);
  body_->SetLinearDamping(authored_.linearDrag);
  body_->SetAngularDamping(authored_.angularDrag);
  body_->SetGravityScale(authored_.gravityScale);
  // Must follow SetType and SetFixedRotation: both make Box2D recompute the mass from the
  // fixtures, which would discard the mass set by hand on a body without solid area.
  RefreshMass();
  applied_ = authored_;
}

// Example: a mass of 6 over a box of area 2 and another of area 1 gives a density of 2, so the
// boxes weigh 4 and 2. Needed again whenever the mass or the set of solid fixtures changes.
void Rigidbody2D::RefreshMass() {
  if (body_ == nullptr || body_->GetType() != b2_dynamicBody) return;
  // Box2D sums density × area over the fixtures, so one density for every solid fixture
  // makes the total come out at the authored mass whatever the shapes.
  float area = 0.0f;
  for (b2Fixture* f = body_->GetFixtureList(); f != nullptr; f = f->GetNext()) {
    if (f->IsSensor()) continue;
    b2MassData unit;
    // At density 1 the computed mass equals the shape's area.
    f->GetShape()->ComputeMass(&unit, 1.0f);
    area += unit.mass;
  }
  float density = area > 0.0f ? authored_.mass / area : 0.0f;
  for (b2Fixture* f = body_->GetFixtureList(); f != nullptr; f = f->GetNext()) {
    f->SetDensity(f->IsSensor() ? 0.0f : density);
  }
  // SetDensity alone does not change the body's mass; Box2D applies the new densities here.
  body_->ResetMassData();
  if (area <= 0.0f) {
    // Only edges or triggers: no area to spread the mass over. It still has its mass, at the
    // origin, and does not turn.
    b2MassData data;
    data.mass = authored_.mass;
    data.center.SetZero();
    data.I = 0.0f;
    body_->SetMassData(&data);
  }
}

// Takes both snapshots together. SyncBeforeStep compares the Transform with the first to notice a
// move from outside, and WriteBack compares the body with the second to notice that the step moved
// it. The Transform is read back, not assumed, so rounding in its hierarchy does not look like a
// move.
void Rigidbody2D::RecordPose() {
  const Transform& t = transform();
  syncedPosition_ = t.Position().XY();
  syncedAngle_ = WorldAngle(t);
  if (body_ != nullptr) {
    bodyPosition_ = FromB2(body_->GetPosition());
    bodyAngle_ = body_->GetAngle();
  }
}

// Makes the body's present pose the start of the blend in DrawPose. After a teleport this stops
// the object from being drawn sliding between the two places.
void Rigidbody2D::ForgetStepMotion() {
  if (body_ == nullptr) return;
  stepFromPosition_ = FromB2(body_->GetPosition());
  stepFromAngle_ = body_->GetAngle();
}

bool Rigidbody2D::AcceptPose(Vector2 position, float degrees, bool everyTime) {
  if (FinitePose(position, degrees)) {
    // Only a good Transform pose clears the flag, so a Transform that turns bad again later is
    // reported again. Direct calls leave the flag alone.
    if (!everyTime) poseRefused_ = false;
    return true;
  }
  // A call is told every time; a Transform left bad only once, not every step it stays so.
  if (everyTime || !poseRefused_) {
    Log::Error("Rigidbody2D on '{}': position ({}, {}) at {} degrees is not finite; the body stays where it was",
               gameObject().Name(), position.x, position.y, degrees);
  }
  if (!everyTime) poseRefused_ = true;
  return false;
}

void Rigidbody2D::SyncBeforeStep() {
  bool live = ShouldSimulate();
  if (body_ == nullptr) {
    if (!live || !Component::IsAwake()) return;
    EnsureBody();
    if (body_ == nullptr) return;
  }
  if (body_->IsEnabled() != live) body_->SetEnabled(live);
  // A body out of the simulation is not synced; OnEnable catches up with whatever changed
  // meanwhile.
  if (!live) return;
  if (!(applied_ == authored_)) ApplySettings();
  const Transform& t = transform();
  Vector2 position = t.Position().XY();
  float angle = WorldAngle(t);
  // A NaN differs from everything, so a bad pose gets here each step and is stopped by AcceptPose.
  // Example for the move: with the Transform at (0, 0), MovePosition(5, 0) notes (0, 0); if the
  // Transform is then put at (2, 0), the move is dropped. Had it been put there first, (2, 0)
  // would be noted and the move kept.
  if ((position != syncedPosition_ || angle != syncedAngle_) && AcceptPose(position, angle)) {
    // A Transform put somewhere after a move was asked for overrules the move, as SetPosition
    // does; one put there before it is where the move starts from.
    if (movePosition_ && position != moveAskedAt_) movePosition_.reset();
    // Judged apart from the position: shifting the Transform without turning it leaves a pending
    // rotation in force.
    if (moveRotation_ && angle != rotationAskedAt_) moveRotation_.reset();
    body_->SetTransform(ToB2(position), angle * Mathf::Deg2Rad);
    // SetTransform does not wake a sleeping body, which would otherwise ignore its new
    // surroundings.
    if (body_->GetType() != b2_staticBody) body_->SetAwake(true);
    RecordPose();
    ForgetStepMotion();
  }
}

// Turns pending moves into velocities for one step, so that the body travels and collides on the
// way instead of jumping. A request lasts one step, and is dropped if the body is missing or
// disabled.
void Rigidbody2D::BeginMove(float dt) {
  linearMoved_ = false;
  angularMoved_ = false;
  if (body_ == nullptr || !body_->IsEnabled()) {
    movePosition_.reset();
    moveRotation_.reset();
    return;
  }
  ForgetStepMotion();
  bool isStatic = body_->GetType() == b2_staticBody;
  if (movePosition_) {
    if (isStatic) {
      // Static bodies have no velocity, so they are placed directly. WriteBack then sees the
      // changed pose and passes it to the Transform.
      body_->SetTransform(ToB2(*movePosition_), body_->GetAngle());
    } else {
      velocityBeforeMove_ = FromB2(body_->GetLinearVelocity());
      // Distance over time: 1 unit in a step of 0.02 s needs 50 units per second.
      body_->SetLinearVelocity(ToB2((*movePosition_ - FromB2(body_->GetPosition())) / dt));
      body_->SetAwake(true);
      linearMoved_ = true;
    }
    movePosition_.reset();
  }
  if (moveRotation_) {
    // The shorter way round: a paddle told to face 10° from 350° turns 20°, not back 340°.
    float turn = Mathf::WrapAngle(*moveRotation_ - body_->GetAngle() * Mathf::Rad2Deg) * Mathf::Deg2Rad;
    if (isStatic) {
      // Adding the turn to the current angle, instead of storing the wrapped target, keeps the
      // body's angle continuous.
      body_->SetTransform(body_->GetPosition(), body_->GetAngle() + turn);
    } else {
      angularVelocityBeforeMove_ = body_->GetAngularVelocity();
      body_->SetAngularVelocity(turn / dt);
      body_->SetAwake(true);
      angularMoved_ = true;
    }
    moveRotation_.reset();
  }
}

// Takes the borrowed velocity away again. A kinematic body stops, since nothing else would slow
// it; others get back the velocity they had before the move, whatever the step made of it.
void Rigidbody2D::EndMove() {
  if (body_ == nullptr) return;
  bool kinematic = body_->GetType() == b2_kinematicBody;
  if (linearMoved_) body_->SetLinearVelocity(kinematic ? b2Vec2(0.0f, 0.0f) : ToB2(velocityBeforeMove_));
  if (angularMoved_) body_->SetAngularVelocity(kinematic ? 0.0f : angularVelocityBeforeMove_);
  linearMoved_ = false;
  angularMoved_ = false;
}

void Rigidbody2D::WriteBack() {
  if (body_ == nullptr || !body_->IsEnabled()) return;
  Vector2 position = FromB2(body_->GetPosition());
  float angle = body_->GetAngle();
  // An unmoved body leaves its Transform untouched, so resting objects gather no rounding drift.
  if (position == bodyPosition_ && angle == bodyAngle_) return;
  WritePose(transform(), position, angle * Mathf::Rad2Deg, angle != bodyAngle_);
  // Without this the next sync would take our own write for a teleport.
  RecordPose();
}

// A Box2D body cannot change worlds, so it is destroyed and rebuilt from the Transform, its
// velocities carried over in the initial values. DestroyBody must run while world_ still names the
// old world.
void Rigidbody2D::MoveToWorld(PhysicsWorld& target) {
  bool hadBody = body_ != nullptr;
  if (hadBody) {
    initialVelocity_ = FromB2(body_->GetLinearVelocity());
    initialAngularVelocity_ = body_->GetAngularVelocity() * Mathf::Rad2Deg;
  }
  DestroyBody();
  if (world_ != nullptr) world_->Unregister(*this);
  world_ = &target;
  target.Register(*this);
  if (hadBody) EnsureBody();
}

void Rigidbody2D::SetBodyType(RigidbodyType2D type) {
  authored_.bodyType = type;
  ApplySettings();
}

void Rigidbody2D::SetMass(float mass) {
  // Refuses NaN and infinity only. A finite value that is too small passes and is raised to
  // kMinMass when the settings are applied or the body is created.
  if (!Accept(mass, FiniteValue, gameObject(), "mass")) return;
  authored_.mass = mass;
  ApplySettings();
}

void Rigidbody2D::SetLinearDrag(float drag) {
  if (!Accept(drag, NonNegative, gameObject(), "linear drag")) return;
  // The puck sets this every frame: only the one value changes, the mass is left alone.
  authored_.linearDrag = drag;
  // Updating applied_ as well keeps the next sync from seeing a difference and running the whole
  // of ApplySettings.
  applied_.linearDrag = drag;
  if (body_ != nullptr) body_->SetLinearDamping(drag);
}

void Rigidbody2D::SetAngularDrag(float drag) {
  if (!Accept(drag, NonNegative, gameObject(), "angular drag")) return;
  authored_.angularDrag = drag;
  applied_.angularDrag = drag;
  if (body_ != nullptr) body_->SetAngularDamping(drag);
}

void Rigidbody2D::SetGravityScale(float scale) {
  if (!Accept(scale, FiniteValue, gameObject(), "gravity scale")) return;
  authored_.gravityScale = scale;
  applied_.gravityScale = scale;
  if (body_ != nullptr) body_->SetGravityScale(scale);
}

void Rigidbody2D::SetBullet(bool bullet) {
  authored_.bullet = bullet;
  ApplySettings();
}

void Rigidbody2D::SetFreezeRotation(bool freeze) {
  authored_.freezeRotation = freeze;
  ApplySettings();
}

Vector2 Rigidbody2D::Velocity() const {
  return body_ != nullptr ? FromB2(body_->GetLinearVelocity()) : initialVelocity_;
}

void Rigidbody2D::SetVelocity(Vector2 velocity) {
  if (body_ == nullptr) {
    initialVelocity_ = velocity;
    return;
  }
  body_->SetLinearVelocity(ToB2(velocity));
  // A zero velocity does not wake a sleeping body.
  if (velocity != Vector2::Zero() && body_->GetType() != b2_staticBody) body_->SetAwake(true);
}

float Rigidbody2D::AngularVelocity() const {
  return body_ != nullptr ? body_->GetAngularVelocity() * Mathf::Rad2Deg : initialAngularVelocity_;
}

void Rigidbody2D::SetAngularVelocity(float degreesPerSecond) {
  if (body_ == nullptr) {
    initialAngularVelocity_ = degreesPerSecond;
    return;
  }
  body_->SetAngularVelocity(degreesPerSecond * Mathf::Deg2Rad);
  if (degreesPerSecond != 0.0f && body_->GetType() != b2_staticBody) body_->SetAwake(true);
}

Vector2 Rigidbody2D::Position() const {
  return body_ != nullptr ? FromB2(body_->GetPosition()) : transform().Position().XY();
}

void Rigidbody2D::SetPosition(Vector2 position) {
  // The 0 stands in for the rotation, so only the position is tested.
  if (!AcceptPose(position, 0.0f, true)) return;
  // A teleport is the last word: a move asked for before it would carry the body away again.
  movePosition_.reset();
  if (body_ == nullptr) {
    WritePose(transform(), position, 0.0f, false);
    return;
  }
  body_->SetTransform(ToB2(position), body_->GetAngle());
  if (body_->GetType() != b2_staticBody) body_->SetAwake(true);
  WritePose(transform(), position, 0.0f, false);
  // Records the pose just written, so the next sync does not treat it as an outside move.
  RecordPose();
  ForgetStepMotion();
}

float Rigidbody2D::Rotation() const {
  return body_ != nullptr ? body_->GetAngle() * Mathf::Rad2Deg : WorldAngle(transform());
}

void Rigidbody2D::SetRotation(float degrees) {
  if (!AcceptPose(Vector2::Zero(), degrees, true)) return;
  moveRotation_.reset();
  Vector2 position = Position();
  if (body_ == nullptr) {
    WritePose(transform(), position, degrees, true);
    return;
  }
  body_->SetTransform(body_->GetPosition(), degrees * Mathf::Deg2Rad);
  if (body_->GetType() != b2_staticBody) body_->SetAwake(true);
  WritePose(transform(), position, degrees, true);
  RecordPose();
  ForgetStepMotion();
}

// Includes the spin: a body turning at 1 radian per second about the origin moves the point (2, 0)
// at (0, 2).
Vector2 Rigidbody2D::PointVelocity(Vector2 worldPoint) const {
  return body_ != nullptr ? FromB2(body_->GetLinearVelocityFromWorldPoint(ToB2(worldPoint))) : initialVelocity_;
}

namespace {
// Pushes on a missing, disabled or non-dynamic body are dropped, not kept for later.
bool Pushable(const b2Body* body) { return body != nullptr && body->IsEnabled() && body->GetType() == b2_dynamicBody; }
}  // namespace

void Rigidbody2D::AddForce(Vector2 force) {
  if (Pushable(body_)) body_->ApplyForceToCenter(ToB2(force), true);
}

void Rigidbody2D::AddTorque(float torque) {
  if (Pushable(body_)) body_->ApplyTorque(torque, true);
}

// Changes the velocity at once by impulse over mass: (4, 0) on a mass of 2 adds 2 units per second
// along x.
void Rigidbody2D::AddImpulse(Vector2 impulse) {
  if (Pushable(body_)) body_->ApplyLinearImpulseToCenter(ToB2(impulse), true);
}

void Rigidbody2D::AddImpulse(Vector2 impulse, Vector2 worldPoint) {
  if (Pushable(body_)) body_->ApplyLinearImpulse(ToB2(impulse), ToB2(worldPoint), true);
}

// Only stores the request; BeginMove carries it out. A second call before the step replaces the
// first.
void Rigidbody2D::MovePosition(Vector2 position) {
  if (!AcceptPose(position, 0.0f, true)) return;
  movePosition_ = position;
  moveAskedAt_ = transform().Position().XY();
}

void Rigidbody2D::MoveRotation(float degrees) {
  if (!AcceptPose(Vector2::Zero(), degrees, true)) return;
  moveRotation_ = degrees;
  rotationAskedAt_ = WorldAngle(transform());
}

bool Rigidbody2D::IsSleeping() const { return body_ != nullptr && !body_->IsAwake(); }

void Rigidbody2D::WakeUp() {
  if (body_ != nullptr && body_->GetType() != b2_staticBody) body_->SetAwake(true);
}

void Rigidbody2D::Sleep() {
  // Box2D also zeroes the velocities and pending forces of a body put to sleep this way.
  if (body_ != nullptr) body_->SetAwake(false);
}

bool Rigidbody2D::IsSimulated() const { return body_ != nullptr && body_->IsEnabled(); }

// Gives a pose between the start and end of the last step, or nothing when there is no motion to
// blend.
std::optional<Rigidbody2D::Pose> Rigidbody2D::DrawPose(float fraction) const {
  if (body_ == nullptr || !body_->IsEnabled() || body_->GetType() == b2_staticBody) return std::nullopt;
  const Transform& t = transform();
  // The Transform was changed after the last recording, so the blend would show a place the object
  // has already left.
  if (t.Position().XY() != syncedPosition_ || WorldAngle(t) != syncedAngle_) return std::nullopt;
  Vector2 to = FromB2(body_->GetPosition());
  float toAngle = body_->GetAngle();
  if (to == stepFromPosition_ && toAngle == stepFromAngle_) return std::nullopt;
  fraction = Mathf::Clamp01(fraction);
  // Box2D's angle is continuous, so the plain difference is the turn the step made.
  float angle = stepFromAngle_ + (toAngle - stepFromAngle_) * fraction;
  // From x = 2 to x = 4, a fraction of 0.25 gives 2.5.
  return Pose{stepFromPosition_ + (to - stepFromPosition_) * fraction, angle * Mathf::Rad2Deg};
}

}  // namespace engine
