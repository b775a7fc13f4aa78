/*
 * Builds rotations from Euler angles in degrees, reads the angles back, composes rotations and
 * turns vectors. Euler() multiplies one quaternion per axis, and EulerAngles() recovers the angles
 * from entries of the equivalent rotation matrix. The matrix entries and the vector product both
 * assume unit length.
 */
#include "engine/math/Quaternion.h"

#include <cmath>

#include "engine/math/Mathf.h"

namespace engine {

namespace {
// The axis must have length 1. The half angle goes in: 180 degrees about y gives about (0, 1, 0,
// 0).
Quaternion AxisAngle(Vector3 axis, float degrees) {
  float half = degrees * Mathf::Deg2Rad * 0.5f;
  float s = std::sin(half);
  return {axis.x * s, axis.y * s, axis.z * s, std::cos(half)};
}

// Angles come back in [0, 360), as an inspector shows them.
float Positive(float degrees) {
  float a = std::fmod(degrees, 360.0f);
  if (a < 0) a += 360.0f;
  // A tiny negative such as -1e-9 rounds to exactly 360 in the addition above, so it is folded to
  // 0.
  if (a >= 360.0f) a -= 360.0f;
  return a;
}
}  // namespace

Quaternion Quaternion::Euler(Vector3 d) {
  return AxisAngle({0, 1, 0}, d.y) * AxisAngle({1, 0, 0}, d.x) * AxisAngle({0, 0, 1}, d.z);
}

Vector3 Quaternion::EulerAngles() const {
  // Inverse of Euler() above (R = Ry * Rx * Rz), from the rotation matrix's entries.
  float m12 = 2.0f * (y * z - w * x);
  // Rounding can push the entry just past 1, where asin would return NaN.
  float sinX = Mathf::Clamp(-m12, -1.0f, 1.0f);
  float ax = std::asin(sinX);
  float ay, az;
  if (std::fabs(sinX) < 0.9999f) {
    float m02 = 2.0f * (x * z + w * y);
    float m22 = 1.0f - 2.0f * (x * x + y * y);
    float m10 = 2.0f * (x * y + w * z);
    float m11 = 1.0f - 2.0f * (x * x + z * z);
    ay = std::atan2(m02, m22);
    az = std::atan2(m10, m11);
  } else {
    // Gimbal lock: fold the whole turn into y.
    float m01 = 2.0f * (x * y - w * z);
    float m00 = 1.0f - 2.0f * (y * y + z * z);
    ay = std::atan2(-m01, m00);
    az = 0.0f;
  }
  return {Positive(ax * Mathf::Rad2Deg), Positive(ay * Mathf::Rad2Deg), Positive(az * Mathf::Rad2Deg)};
}

// Not commutative: the right-hand rotation is applied first.
Quaternion Quaternion::operator*(const Quaternion& o) const {
  return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
          w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
}

Vector3 Quaternion::operator*(Vector3 v) const {
  Vector3 u{x, y, z};
  Vector3 t = Vector3::Cross(u, v) * 2.0f;
  return v + t * w + Vector3::Cross(u, t);
}

Quaternion Quaternion::Normalized() const {
  float m = std::sqrt(x * x + y * y + z * z + w * w);
  // Too short to hold a direction, and dividing could give infinities or NaN.
  if (m < 1e-8f) return Identity();
  return {x / m, y / m, z / m, w / m};
}

}  // namespace engine
