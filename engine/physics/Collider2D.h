#pragma once

#include <cstdint>
#include <vector>

#include "engine/math/Vector2.h"
#include "engine/object/Component.h"

class b2Body;
class b2Fixture;

namespace engine {

class PhysicsWorld;
class Rigidbody2D;

// How a surface meets another: Box2D mixes two frictions as sqrt(a * b) and two bouncinesses
// (restitution) as max(a, b), so a puck with bounciness 1 bounces fully off any wall.
struct PhysicsMaterial2D {
  float friction = 0.2f;
  float bounciness = 0.0f;
  bool operator==(const PhysicsMaterial2D&) const = default;
};

// A shape on the object. It rides on the nearest Rigidbody2D of the object or its parents;
// with none it is static by itself, placed by its Transform (moving the Transform moves it).
// Shapes are sized by the object's lossy scale (x and y; circles by the larger of the two) and
// rebuilt when the scale, the placement under its body, a field or the trigger flag change.
//
// A trigger (Box2D sensor) pushes nothing and reports OnTriggerEnter2D/OnTriggerExit2D; solid
// colliders report OnCollisionEnter2D. Disabling the collider removes its shape at once.
class Collider2D : public Component {
 public:
  ~Collider2D() override;

  bool IsTrigger() const { return isTrigger_; }
  void SetTrigger(bool trigger);
  float Friction() const { return material_.friction; }
  void SetFriction(float friction);
  float Bounciness() const { return material_.bounciness; }
  void SetBounciness(float bounciness);
  const PhysicsMaterial2D& Material() const { return material_; }
  void SetMaterial(PhysicsMaterial2D material);
  // Shifts the shape in the object's own space.
  Vector2 Offset() const { return offset_; }
  void SetOffset(Vector2 offset);

  // The body the shape rides on, or null when it is static by itself.
  Rigidbody2D* AttachedRigidbody() const { return rigidbody_; }
  // The shape exists in the world (the collider is enabled, its object active and its
  // dimensions valid).
  bool HasShape() const { return !fixtures_.empty(); }
  // Whether the world point lies inside the shape as it stood at the last step or query
  // (always false for edges).
  bool OverlapPoint(Vector2 worldPoint) const;

  void Reflect(Reflector& r) override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 protected:
  Collider2D() = default;

  // A piece of the shape in the collider's own space (offset applied); the world scales and
  // places it.
  struct LocalShape {
    enum class Kind { Circle, Polygon, Segment };
    Kind kind = Kind::Circle;
    std::vector<Vector2> points;  // circle: the centre; segment: its two ends
    float radius = 0.0f;
  };
  virtual void LocalShapes(std::vector<LocalShape>& out) const = 0;
  // The type's own fields as numbers, so an edit through Reflect is noticed.
  virtual void ShapeFields(std::vector<float>& out) const = 0;
  // Setters call this: the shape is rebuilt now if it exists.
  void ShapeChanged();

 private:
  friend class PhysicsWorld;
  friend class PhysicsSystem;
  friend class Rigidbody2D;

  // Maps the collider's own 2D space into its body's space.
  struct Placement {
    float m00 = 1, m01 = 0, m10 = 0, m11 = 1;
    Vector2 t;
    float radiusScale = 1;
    Vector2 Apply(Vector2 p) const { return {m00 * p.x + m01 * p.y + t.x, m10 * p.x + m11 * p.y + t.y}; }
    bool operator==(const Placement&) const = default;
  };

  bool Live() const;
  PhysicsWorld& World();
  Rigidbody2D* FindRigidbody() const;
  mutable const Scene* bodySearchScene_ = nullptr;
  mutable uint64_t bodySearchVersion_ = 0;
  mutable Rigidbody2D* foundBody_ = nullptr;
  Placement PlacementOn(const Rigidbody2D* rb) const;
  void Signature(std::vector<float>& out) const;
  void Build();
  void ReleaseShapes();
  // The body under the shape was destroyed (and the shape with it).
  void DetachFromBody();
  void Forget();
  void SyncBeforeStep();
  void MoveToWorld(PhysicsWorld& target);

  bool isTrigger_ = false;
  PhysicsMaterial2D material_;
  Vector2 offset_;

  PhysicsWorld* world_ = nullptr;
  Rigidbody2D* rigidbody_ = nullptr;
  b2Body* body_ = nullptr;     // the body the fixtures are on
  b2Body* ownBody_ = nullptr;  // the static body of a collider without a Rigidbody2D
  std::vector<b2Fixture*> fixtures_;
  // What the shape was built from.
  std::vector<float> builtSignature_;
  Placement builtPlacement_;
  int builtLayer_ = 0;  // in range, as the contact filter reads it
  int seenLayer_ = 0;   // the object's layer when built, as set
  bool needsBuild_ = false;
  mutable std::vector<float> scratch_;
  // The Transform's pose as last applied to the static body.
  Vector2 syncedPosition_;
  float syncedAngle_ = 0.0f;
  // The Transform's world stamp at the last sync: while it holds, the placement and the pose
  // are what they were, and most colliders (walls, goals) never move.
  uint64_t syncedStamp_ = 0;
  bool stampSynced_ = false;
};

class CircleCollider2D final : public Collider2D {
  ENGINE_COMPONENT(CircleCollider2D)

 public:
  float Radius() const { return radius_; }
  void SetRadius(float radius);
  void Reflect(Reflector& r) override;

 protected:
  void LocalShapes(std::vector<LocalShape>& out) const override;
  void ShapeFields(std::vector<float>& out) const override;

 private:
  float radius_ = 0.5f;
};

class BoxCollider2D final : public Collider2D {
  ENGINE_COMPONENT(BoxCollider2D)

 public:
  Vector2 Size() const { return size_; }
  void SetSize(Vector2 size);
  // Degrees, about the offset.
  float Angle() const { return angle_; }
  void SetAngle(float degrees);
  void Reflect(Reflector& r) override;

 protected:
  void LocalShapes(std::vector<LocalShape>& out) const override;
  void ShapeFields(std::vector<float>& out) const override;

 private:
  Vector2 size_{1.0f, 1.0f};
  float angle_ = 0.0f;
};

// A convex polygon of 3 to 8 points (Box2D's limit), in either winding. A concave outline is
// replaced by its convex hull, with a warning.
class PolygonCollider2D final : public Collider2D {
  ENGINE_COMPONENT(PolygonCollider2D)

 public:
  static constexpr std::size_t kMaxPoints = 8;

  const std::vector<Vector2>& Points() const { return points_; }
  void SetPoints(std::vector<Vector2> points);
  void Reflect(Reflector& r) override;

 protected:
  void LocalShapes(std::vector<LocalShape>& out) const override;
  void ShapeFields(std::vector<float>& out) const override;

 private:
  std::vector<Vector2> points_{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
};

// A line through the points, closed back to the first one with `loop`. Its segments collide
// from both sides (Box2D 2.4's chains are one-sided, which would let a puck in from behind),
// so a loop works as the wall around a table whichever way it is wound.
class EdgeCollider2D final : public Collider2D {
  ENGINE_COMPONENT(EdgeCollider2D)

 public:
  const std::vector<Vector2>& Points() const { return points_; }
  void SetPoints(std::vector<Vector2> points);
  bool Loop() const { return loop_; }
  void SetLoop(bool loop);
  void Reflect(Reflector& r) override;

 protected:
  void LocalShapes(std::vector<LocalShape>& out) const override;
  void ShapeFields(std::vector<float>& out) const override;

 private:
  std::vector<Vector2> points_{{-0.5f, 0.0f}, {0.5f, 0.0f}};
  bool loop_ = false;
};

}  // namespace engine
