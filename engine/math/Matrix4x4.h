#pragma once

#include <array>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace engine {

// Column-major affine transform; m[col][row].
struct Matrix4x4 {
  std::array<std::array<float, 4>, 4> m{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

  static Matrix4x4 Identity() { return {}; }
  static Matrix4x4 TRS(Vector3 position, Quaternion rotation, Vector3 scale);

  Matrix4x4 operator*(const Matrix4x4& o) const;
  Vector3 MultiplyPoint(Vector3 p) const;
  Vector3 MultiplyVector(Vector3 v) const;
  // General inverse; the identity for a singular matrix (a zero scale), which then places
  // children at their parent rather than at infinity.
  Matrix4x4 Inverse() const;
  Vector3 Translation() const { return {m[3][0], m[3][1], m[3][2]}; }
};

}  // namespace engine
