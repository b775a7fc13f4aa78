#pragma once

#include <vector>

#include "engine/math/Vector2.h"

namespace engine {

class Collider2D;
class GameObject;
class Rigidbody2D;

// One point where two colliders touch, in world space.
struct ContactPoint2D {
  Vector2 point;
  // Unit vector from the other collider towards the receiver: the way the receiver is pushed.
  Vector2 normal;
  // Negative while the shapes overlap.
  float separation = 0.0f;
};

// What OnCollisionEnter2D hears. Seen from the receiver: "the other" is what it hit. The
// pointers are valid for the call; keep a Ref to hold on to anything.
struct Collision2D {
  Collider2D* collider = nullptr;         // the other collider
  Collider2D* otherCollider = nullptr;    // the receiver's own collider that was hit
  GameObject* gameObject = nullptr;       // the other collider's object
  Rigidbody2D* rigidbody = nullptr;       // the other collider's body; null for a static collider
  Rigidbody2D* otherRigidbody = nullptr;  // the receiver's body; null for a static collider
  std::vector<ContactPoint2D> contacts;
  // The other body's velocity minus the receiver's, at the moment they met (before the bounce).
  Vector2 relativeVelocity;
};

// The nearest shape a ray met.
struct RaycastHit2D {
  Collider2D* collider = nullptr;
  Rigidbody2D* rigidbody = nullptr;  // null for a static collider
  Vector2 point;
  Vector2 normal;         // the surface's, facing the ray
  float distance = 0.0f;  // from the origin
  float fraction = 0.0f;  // of the cast length
};

}  // namespace engine
