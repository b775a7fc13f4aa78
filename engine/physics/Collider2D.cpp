/*
 * Turns collider components into Box2D fixtures and keeps the two in step. Each concrete collider
 * describes its outline as local shapes; Build scales and places them, then attaches them to the
 * body of the Rigidbody2D found in its parents or, without one, to a static body the collider
 * owns. SyncBeforeStep compares the present state with what the last build recorded and either
 * rebuilds or just moves the static body. ReleaseShapes undoes a build and has to come before
 * Forget, since it still needs the world pointer that Forget clears.
 */
#include "engine/physics/Collider2D.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/Reflect.h"
#include "engine/log/Log.h"
#include "engine/object/Scene.h"
#include "engine/object/Transform.h"
#include "engine/physics/Box2DBridge.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody2D.h"

namespace engine {

using namespace physics_detail;

namespace {

bool Finite(Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Shoelace sum, positive for counterclockwise outlines. The unit square from (0,0) adds 0, 1, 1
// and 0, so the area is 1. Build takes the absolute value, so either winding is accepted.
float SignedArea(const std::vector<Vector2>& points) {
  float twice = 0.0f;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Vector2& a = points[i];
    const Vector2& b = points[(i + 1) % points.size()];
    twice += a.x * b.y - b.x * a.y;
  }
  return 0.5f * twice;
}

// Every turn goes the same way (collinear points allowed).
bool IsConvex(const std::vector<Vector2>& points) {
  // Stays 0 until the first real turn; straight or repeated points give a cross product near zero
  // and have no say.
  int sign = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    Vector2 a = points[i];
    Vector2 b = points[(i + 1) % points.size()];
    Vector2 c = points[(i + 2) % points.size()];
    float cross = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
    if (std::fabs(cross) < 1e-9f) continue;
    int s = cross > 0.0f ? 1 : -1;
    if (sign != 0 && s != sign) return false;
    sign = s;
  }
  return true;
}

}  // namespace

Collider2D::~Collider2D() {
  // The Transform may already be gone here; releasing touches only Box2D and the world.
  ReleaseShapes();
  // Does nothing if OnDestroy already ran, as world_ is null by then.
  Forget();
}

// Values changed through here bypass ShapeChanged; the signature comparison in SyncBeforeStep
// picks them up.
void Collider2D::Reflect(Reflector& r) {
  r.Field("isTrigger", isTrigger_);
  r.Field("friction", material_.friction);
  r.Field("bounciness", material_.bounciness);
  r.Field("offset", offset_);
}

void Collider2D::OnEnable() { Build(); }

// The collider stays registered with its world while disabled, so enabling it again only has to
// build shapes.
void Collider2D::OnDisable() { ReleaseShapes(); }

void Collider2D::OnDestroy() {
  ReleaseShapes();
  Forget();
}

void Collider2D::SetTrigger(bool trigger) {
  isTrigger_ = trigger;
  ShapeChanged();
}

void Collider2D::SetFriction(float friction) {
  material_.friction = friction;
  ShapeChanged();
}

void Collider2D::SetBounciness(float bounciness) {
  material_.bounciness = bounciness;
  ShapeChanged();
}

void Collider2D::SetMaterial(PhysicsMaterial2D material) {
  material_ = material;
  ShapeChanged();
}

void Collider2D::SetOffset(Vector2 offset) {
  offset_ = offset;
  ShapeChanged();
}

void Collider2D::ShapeChanged() {
  // Before the first build, or while disabled, a setter only stores its value, and the Build in
  // OnEnable reads it later.
  if (world_ != nullptr && Live()) Build();
}

bool Collider2D::OverlapPoint(Vector2 worldPoint) const {
  // Tests the fixtures where they were last synced, so a Transform moved since then is not seen
  // yet. Box2D edges have no inside, so an edge collider does not contain a point.
  for (const b2Fixture* f : fixtures_) {
    if (f->TestPoint(ToB2(worldPoint))) return true;
  }
  return false;
}

bool Collider2D::Live() const { return IsEnabledForHooks() && !IsPendingDestroy() && !gameObject().IsPendingDestroy(); }

// Joins the world on first use and keeps the pointer; MoveToWorld is what changes it afterwards.
PhysicsWorld& Collider2D::World() {
  if (world_ == nullptr) {
    world_ = &PhysicsSystem::Get(app()).WorldFor(scene());
    world_->Register(*this);
  }
  return *world_;
}

Rigidbody2D* Collider2D::FindRigidbody() const {
  // Looked up every step; only a change to the scene can change the answer.
  const Scene& scene = gameObject().scene();
  // The scene is compared as well as the version, because each scene counts its own changes and
  // two scenes can stand at the same number. A search that found nothing is remembered too.
  if (bodySearchScene_ != &scene || bodySearchVersion_ != scene.StructureVersion()) {
    foundBody_ = gameObject().GetComponentInParent<Rigidbody2D>();
    bodySearchScene_ = &scene;
    bodySearchVersion_ = scene.StructureVersion();
  }
  return foundBody_;
}

Collider2D::Placement Collider2D::PlacementOn(const Rigidbody2D* rb) const {
  // Built from local values only, so an unchanged hierarchy gives bit-identical numbers and
  // the comparison in SyncBeforeStep never rebuilds for nothing.
  Placement p;
  Vector3 lossy = transform().LossyScale();
  // A circle cannot be stretched, so its radius follows the larger axis: a scale of (2, -3) gives
  // 3.
  p.radiusScale = std::max(std::fabs(lossy.x), std::fabs(lossy.y));
  if (rb == nullptr) {
    // The collider's own static body carries position and angle, which leaves only the scale for
    // the shapes.
    p.m00 = lossy.x;
    p.m11 = lossy.y;
    return p;
  }
  // Climbs from the collider to just below the body, applying each local transform on top of the
  // result so far. For a child at (1,0) with scale 2 under a body of scale 3, the point (1,0)
  // becomes 3 here and 9 after the body's scale below. With the collider on the body's own object
  // the loop does not run.
  for (const Transform* t = &transform(); t != nullptr && t != &rb->transform(); t = t->Parent()) {
    float radians = t->LocalEulerAngles().z * Mathf::Deg2Rad;
    float c = std::cos(radians);
    float s = std::sin(radians);
    Vector3 scale = t->LocalScale();
    Vector3 offset = t->LocalPosition();
    // local = T · R · S, and p = local · p.
    float l00 = c * scale.x, l01 = -s * scale.y, l10 = s * scale.x, l11 = c * scale.y;
    Placement next;
    next.m00 = l00 * p.m00 + l01 * p.m10;
    next.m01 = l00 * p.m01 + l01 * p.m11;
    next.m10 = l10 * p.m00 + l11 * p.m10;
    next.m11 = l10 * p.m01 + l11 * p.m11;
    next.t = {l00 * p.t.x + l01 * p.t.y + offset.x, l10 * p.t.x + l11 * p.t.y + offset.y};
    // Carried along unchanged, since it already covers the scale of the whole chain.
    next.radiusScale = p.radiusScale;
    p = next;
  }
  // A Box2D body has no scale: the body's own scale goes into its shapes.
  Vector3 bodyScale = rb->transform().LossyScale();
  p.m00 *= bodyScale.x;
  p.m01 *= bodyScale.x;
  p.t.x *= bodyScale.x;
  p.m10 *= bodyScale.y;
  p.m11 *= bodyScale.y;
  p.t.y *= bodyScale.y;
  return p;
}

// Flattens the settings that shape the fixtures into one list, so a single vector comparison finds
// a change. Position and scale are left out; the placement covers scale and the stamp covers
// movement.
void Collider2D::Signature(std::vector<float>& out) const {
  out.clear();
  out.push_back(isTrigger_ ? 1.0f : 0.0f);
  out.push_back(material_.friction);
  out.push_back(material_.bounciness);
  out.push_back(offset_.x);
  out.push_back(offset_.y);
  ShapeFields(out);
}

void Collider2D::Build() {
  // Starting from a release lets Build be called at any time, with or without earlier shapes.
  ReleaseShapes();
  needsBuild_ = false;
  if (!Live()) return;
  PhysicsWorld& world = World();
  Rigidbody2D* rb = FindRigidbody();
  if (rb != nullptr) {
    rb->EnsureBody();
    if (rb->body_ == nullptr) {
      // Without a body there is nothing to attach to, so the next SyncBeforeStep tries again.
      needsBuild_ = true;
      return;
    }
  }
  Placement place = PlacementOn(rb);
  int layer = gameObject().Layer();
  if (layer < 0 || layer >= LayerMatrix::kLayerCount) {
    Log::Warning("{} on '{}': layer {} is outside 0..31; it collides as Default", TypeName(), gameObject().Name(),
                 layer);
    layer = 0;
  }

  std::vector<LocalShape> shapes;
  LocalShapes(shapes);
  if (shapes.empty()) {
    Log::Warning("{} on '{}': too few points; it has no shape", TypeName(), gameObject().Name());
  }
  b2FixtureDef def;
  // Negative values become 0. So does NaN, because std::max keeps its first argument when the
  // comparison fails.
  def.friction = std::max(0.0f, material_.friction);
  def.restitution = std::max(0.0f, material_.bounciness);
  def.isSensor = isTrigger_;
  def.density = 0.0f;  // the body spreads its mass (Rigidbody2D::RefreshMass)
  def.userData.pointer = UserPointer(this);

  b2Body* target = rb != nullptr ? rb->body_ : nullptr;
  // Makes the static body only when a first usable shape asks for it and hands the same one to
  // later shapes. Null means the pose was not finite, and the shape is skipped.
  auto bodyForShapes = [&]() -> b2Body* {
    if (target == nullptr) {
      const Transform& t = transform();
      if (!Finite(t.Position().XY()) || !std::isfinite(WorldAngle(t))) {
        Log::Error("{} on '{}': its position is not a finite number; it has no shape", TypeName(),
                   gameObject().Name());
        return nullptr;
      }
      b2BodyDef bodyDef;
      bodyDef.type = b2_staticBody;
      bodyDef.position = ToB2(t.Position().XY());
      bodyDef.angle = WorldAngle(t) * Mathf::Deg2Rad;
      ownBody_ = world.Box2D().CreateBody(&bodyDef);
      // Noted at creation so that SyncBeforeStep leaves the body alone until the pose really
      // differs.
      syncedPosition_ = t.Position().XY();
      syncedAngle_ = WorldAngle(t);
      target = ownBody_;
    }
    return target;
  };
  auto fail = [&](std::string_view why) {
    Log::Warning("{} on '{}': {}; it has no shape", TypeName(), gameObject().Name(), why);
  };

  for (const LocalShape& shape : shapes) {
    std::vector<Vector2> points;
    points.reserve(shape.points.size());
    for (Vector2 p : shape.points) points.push_back(place.Apply(p));
    if (!std::all_of(points.begin(), points.end(), Finite)) {
      Log::Error("{} on '{}': a point (scaled and placed) is not a finite number; it has no shape", TypeName(),
                 gameObject().Name());
      continue;
    }
    switch (shape.kind) {
      case LocalShape::Kind::Circle: {
        // The centre went through the full placement, but the radius takes only the single scale
        // factor, so a circle stays round under uneven scaling.
        float radius = shape.radius * place.radiusScale;
        if (!std::isfinite(radius)) {
          Log::Error("{} on '{}': its radius (scaled) is not a finite number; it has no shape", TypeName(),
                     gameObject().Name());
          continue;
        }
        if (!(radius > 0.0f)) {
          fail("its radius (scaled) is not positive");
          continue;
        }
        b2CircleShape circle;
        circle.m_p = ToB2(points[0]);
        circle.m_radius = radius;
        def.shape = &circle;
        if (b2Body* on = bodyForShapes()) fixtures_.push_back(on->CreateFixture(&def));
        break;
      }
      case LocalShape::Kind::Polygon: {
        if (points.size() < 3 || points.size() > static_cast<std::size_t>(b2_maxPolygonVertices)) {
          fail("a polygon needs 3 to 8 points");
          continue;
        }
        // Box2D quietly swaps a degenerate polygon for a 2 × 2 box; refuse it here instead.
        if (!(std::fabs(SignedArea(points)) > 4.0f * b2_linearSlop * b2_linearSlop)) {
          // With Box2D's default slop of 0.005 the limit is 0.0001, so a box of 0.01 by 0.005 ends
          // up here.
          fail("its outline (scaled) has no area");
          continue;
        }
        // Checked on the points before placement, so that a tiny scale cannot push real turns
        // below the cutoff in IsConvex. Scaling and mirroring do not change whether an outline is
        // convex.
        if (!IsConvex(shape.points)) {
          Log::Warning("{} on '{}': the outline is not convex; its convex hull is used", TypeName(),
                       gameObject().Name());
        }
        std::vector<b2Vec2> vertices;
        for (Vector2 p : points) vertices.push_back(ToB2(p));
        b2PolygonShape polygon;
        polygon.Set(vertices.data(), static_cast<int32>(vertices.size()));
        def.shape = &polygon;
        if (b2Body* on = bodyForShapes()) fixtures_.push_back(on->CreateFixture(&def));
        break;
      }
      case LocalShape::Kind::Segment: {
        // Segments too short for Box2D are dropped without a warning, so a doubled point in an
        // edge costs only that piece.
        if (points.size() != 2 || !((points[1] - points[0]).Magnitude() > b2_linearSlop)) continue;
        b2EdgeShape edge;
        edge.SetTwoSided(ToB2(points[0]), ToB2(points[1]));
        def.shape = &edge;
        if (b2Body* on = bodyForShapes()) fixtures_.push_back(on->CreateFixture(&def));
        break;
      }
    }
  }
  if (fixtures_.empty() && ownBody_ != nullptr) {
    world.Box2D().DestroyBody(ownBody_);
    ownBody_ = nullptr;
  }
  // Records where the fixtures live. ReleaseShapes uses ownBody_ and body_ to tell a body it must
  // destroy from one it merely shares.
  body_ = rb != nullptr ? rb->body_ : ownBody_;
  rigidbody_ = rb;
  if (rb != nullptr) {
    rb->colliders_.push_back(this);
    rb->RefreshMass();
  }
  // Recorded even when no fixture was made, so a collider with too few points warns once and not
  // before every step.
  Signature(builtSignature_);
  builtPlacement_ = place;
  builtLayer_ = layer;
  // The layer as set, not the corrected one. Comparing against the corrected 0 would make an
  // object on layer 40 rebuild and warn at every step.
  seenLayer_ = gameObject().Layer();
}

// Can be called repeatedly: after the first call the body pointers are null and the fixture list
// is empty, so nothing is destroyed twice.
void Collider2D::ReleaseShapes() {
  Rigidbody2D* rb = rigidbody_;
  if (rb != nullptr) {
    auto& list = rb->colliders_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  if (ownBody_ != nullptr) {
    // Destroying a body frees its fixtures with it; they are removed one by one only from a body
    // shared with other colliders.
    world_->Box2D().DestroyBody(ownBody_);
  } else if (body_ != nullptr) {
    for (b2Fixture* f : fixtures_) body_->DestroyFixture(f);
  }
  bool hadShapes = !fixtures_.empty();
  fixtures_.clear();
  ownBody_ = nullptr;
  body_ = nullptr;
  rigidbody_ = nullptr;
  // Comes last, once this collider is off the body's list and its fixtures are gone, so the new
  // mass no longer includes it.
  if (rb != nullptr && hadShapes) rb->RefreshMass();
}

// Drops the pointers without destroying any fixture, which suits a body that takes its fixtures
// with it. The body's collider list is not touched here, and the next SyncBeforeStep builds again.
void Collider2D::DetachFromBody() {
  fixtures_.clear();
  body_ = nullptr;
  rigidbody_ = nullptr;
  needsBuild_ = true;
}

void Collider2D::Forget() {
  if (world_ == nullptr) return;
  world_->ForgetPairs(InstanceId());
  world_->Unregister(*this);
  world_ = nullptr;
}

void Collider2D::SyncBeforeStep() {
  if (!Live()) {
    // An object on its way out (Destroy called) stops colliding now, not at the frame's end.
    if (body_ != nullptr || ownBody_ != nullptr) ReleaseShapes();
    return;
  }
  Rigidbody2D* rb = FindRigidbody();
  const uint64_t stamp = transform().WorldStamp();
  // An equal stamp means nothing on the parent chain changed, so the placement and pose
  // comparisons can be skipped.
  bool poseKept = stampSynced_ && stamp == syncedStamp_;
  // The body pointer is compared too, because the same Rigidbody2D may by now hold a different
  // body.
  bool rebuild = needsBuild_ || rb != rigidbody_ || (rb != nullptr && (rb->body_ == nullptr || rb->body_ != body_));
  if (!rebuild) {
    Signature(scratch_);
    // A body in motion changes the stamp, but the placement is relative to the body and comes out
    // equal, so movement alone does not rebuild the shapes.
    rebuild = scratch_ != builtSignature_ || (!poseKept && !(PlacementOn(rb) == builtPlacement_));
  }
  if (rebuild || gameObject().Layer() != seenLayer_) {
    Build();  // a changed layer only warns about a value out of range, like the first build
    poseKept = false;
  }
  syncedStamp_ = stamp;
  stampSynced_ = true;
  // Only a collider with its own static body is moved here; fixtures on a Rigidbody2D travel with
  // that body.
  if (ownBody_ != nullptr && !poseKept) {
    const Transform& t = transform();
    Vector2 position = t.Position().XY();
    float angle = WorldAngle(t);
    // A pose Box2D cannot take leaves the shape where it was.
    if ((position != syncedPosition_ || angle != syncedAngle_) && Finite(position) && std::isfinite(angle)) {
      ownBody_->SetTransform(ToB2(position), angle * Mathf::Deg2Rad);
      syncedPosition_ = position;
      syncedAngle_ = angle;
    }
  }
}

// Releases in the old world first, then registers with the target. No shapes are made here; the
// flag leaves that to the next SyncBeforeStep.
void Collider2D::MoveToWorld(PhysicsWorld& target) {
  ReleaseShapes();
  Forget();
  world_ = &target;
  target.Register(*this);
  needsBuild_ = true;
}

// ---------------------------------------------------------------------------------------------

void CircleCollider2D::SetRadius(float radius) {
  radius_ = radius;
  ShapeChanged();
}

void CircleCollider2D::Reflect(Reflector& r) {
  Collider2D::Reflect(r);
  r.Field("radius", radius_);
}

// The single point is the centre. The radius goes out unscaled, as Build applies the scale.
void CircleCollider2D::LocalShapes(std::vector<LocalShape>& out) const {
  out.push_back({LocalShape::Kind::Circle, {Offset()}, radius_});
}

void CircleCollider2D::ShapeFields(std::vector<float>& out) const { out.push_back(radius_); }

void BoxCollider2D::SetSize(Vector2 size) {
  size_ = size;
  ShapeChanged();
}

void BoxCollider2D::SetAngle(float degrees) {
  angle_ = degrees;
  ShapeChanged();
}

void BoxCollider2D::Reflect(Reflector& r) {
  Collider2D::Reflect(r);
  r.Field("size", size_);
  r.Field("angle", angle_);
}

void BoxCollider2D::LocalShapes(std::vector<LocalShape>& out) const {
  float radians = angle_ * Mathf::Deg2Rad;
  float c = std::cos(radians);
  float s = std::sin(radians);
  Vector2 h = size_ * 0.5f;
  LocalShape box{LocalShape::Kind::Polygon, {}, 0.0f};
  // Corners run counterclockwise from the lower left and turn about the box's centre before the
  // offset is added. With size (2,1) and 90 degrees, the corner (1, 0.5) lands on (-0.5, 1).
  for (Vector2 corner : {Vector2{-h.x, -h.y}, Vector2{h.x, -h.y}, Vector2{h.x, h.y}, Vector2{-h.x, h.y}}) {
    box.points.push_back(Offset() + Vector2{c * corner.x - s * corner.y, s * corner.x + c * corner.y});
  }
  out.push_back(std::move(box));
}

void BoxCollider2D::ShapeFields(std::vector<float>& out) const {
  out.push_back(size_.x);
  out.push_back(size_.y);
  out.push_back(angle_);
}

void PolygonCollider2D::SetPoints(std::vector<Vector2> points) {
  points_ = std::move(points);
  ShapeChanged();
}

void PolygonCollider2D::Reflect(Reflector& r) {
  Collider2D::Reflect(r);
  r.Field("points", points_);
}

// Hands over a shape even for fewer than three points, so Build refuses it with the polygon
// message and not the one for an empty list.
void PolygonCollider2D::LocalShapes(std::vector<LocalShape>& out) const {
  LocalShape polygon{LocalShape::Kind::Polygon, {}, 0.0f};
  for (Vector2 p : points_) polygon.points.push_back(p + Offset());
  out.push_back(std::move(polygon));
}

// The number of points needs no entry of its own, since vectors of different length already
// compare unequal.
void PolygonCollider2D::ShapeFields(std::vector<float>& out) const {
  for (Vector2 p : points_) {
    out.push_back(p.x);
    out.push_back(p.y);
  }
}

void EdgeCollider2D::SetPoints(std::vector<Vector2> points) {
  points_ = std::move(points);
  ShapeChanged();
}

void EdgeCollider2D::SetLoop(bool loop) {
  loop_ = loop;
  ShapeChanged();
}

void EdgeCollider2D::Reflect(Reflector& r) {
  Collider2D::Reflect(r);
  r.Field("points", points_);
  r.Field("loop", loop_);
}

void EdgeCollider2D::LocalShapes(std::vector<LocalShape>& out) const {
  std::size_t n = points_.size();
  // Leaves the list empty, which Build reports as too few points.
  if (n < 2) return;
  // Four points give three segments, or four when looped, the last running from point 3 back to
  // point 0 through the modulo. Two points stay one segment even when looped, as closing them
  // would repeat it.
  std::size_t segments = loop_ && n > 2 ? n : n - 1;
  for (std::size_t i = 0; i < segments; ++i) {
    out.push_back({LocalShape::Kind::Segment, {points_[i] + Offset(), points_[(i + 1) % n] + Offset()}, 0.0f});
  }
}

void EdgeCollider2D::ShapeFields(std::vector<float>& out) const {
  // Needed because switching the loop adds or removes a segment while the points stay the same.
  out.push_back(loop_ ? 1.0f : 0.0f);
  for (Vector2 p : points_) {
    out.push_back(p.x);
    out.push_back(p.y);
  }
}

}  // namespace engine
