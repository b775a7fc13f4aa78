#pragma once

// Conversions between our types and Box2D's, for the physics sources only: nothing outside
// engine/physics includes Box2D.

#include <cstdint>

#include <box2d/box2d.h>

#include "engine/math/Mathf.h"
#include "engine/math/Vector2.h"
#include "engine/object/Transform.h"
#include "engine/physics/Rigidbody2D.h"

namespace engine {

class Collider2D;

namespace physics_detail {

inline b2Vec2 ToB2(Vector2 v) { return {v.x, v.y}; }
inline Vector2 FromB2(const b2Vec2& v) { return {v.x, v.y}; }

inline b2BodyType ToB2(RigidbodyType2D type) {
  switch (type) {
    case RigidbodyType2D::Kinematic:
      return b2_kinematicBody;
    case RigidbodyType2D::Static:
      return b2_staticBody;
    case RigidbodyType2D::Dynamic:
      break;
  }
  return b2_dynamicBody;
}

// Fixtures carry their collider in the user data.
inline Collider2D* ColliderOf(b2Fixture* fixture) {
  return reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer);
}
inline uintptr_t UserPointer(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// The Transform's angle about z in degrees. A root object's is read as stored, so a value the
// physics wrote reads back bit for bit.
inline float WorldAngle(const Transform& t) {
  return t.Parent() == nullptr ? t.LocalEulerAngles().z : t.EulerAngles().z;
}

// Puts the Transform at a 2D pose, keeping its z and its tilt about x and y.
inline void WritePose(Transform& t, Vector2 position, float degrees, bool writeAngle) {
  if (t.Parent() == nullptr) {
    Vector3 p = t.LocalPosition();
    t.SetLocalPosition({position.x, position.y, p.z});
    if (writeAngle) {
      Vector3 e = t.LocalEulerAngles();
      t.SetLocalEulerAngles({e.x, e.y, degrees});
    }
  } else {
    Vector3 p = t.Position();
    t.SetPosition({position.x, position.y, p.z});
    if (writeAngle) {
      Vector3 e = t.EulerAngles();
      t.SetEulerAngles({e.x, e.y, degrees});
    }
  }
}

}  // namespace physics_detail
}  // namespace engine
