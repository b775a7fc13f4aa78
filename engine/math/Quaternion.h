#pragma once

#include "engine/math/Vector3.h"

namespace engine {

struct Quaternion {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 1.0f;

  static constexpr Quaternion Identity() { return {0, 0, 0, 1}; }

  // Euler angles in degrees, applied about z, then x, then y: the convention that authored
  // rotations and 2D spins (about z alone) are written in.
  static Quaternion Euler(Vector3 degrees);
  Vector3 EulerAngles() const;

  Quaternion operator*(const Quaternion& o) const;
  Vector3 operator*(Vector3 v) const;
  Quaternion Inverse() const { return {-x, -y, -z, w}; }
  Quaternion Normalized() const;
};

}  // namespace engine
