/*
 * Builds, combines, applies and inverts affine transforms. Columns 0 to 2 hold the transformed
 * axes and column 3 the translation; the point, vector and inverse code assumes a bottom row of 0,
 * 0, 0, 1 and never reads it.
 */
#include "engine/math/Matrix4x4.h"

#include <cmath>

namespace engine {

Matrix4x4 Matrix4x4::TRS(Vector3 p, Quaternion q, Vector3 s) {
  Matrix4x4 r;
  // Each axis is scaled before it is rotated in effect, so scale acts along the object's own axes.
  Vector3 cx = q * Vector3{1, 0, 0} * s.x;
  Vector3 cy = q * Vector3{0, 1, 0} * s.y;
  Vector3 cz = q * Vector3{0, 0, 1} * s.z;
  r.m[0] = {cx.x, cx.y, cx.z, 0};
  r.m[1] = {cy.x, cy.y, cy.z, 0};
  r.m[2] = {cz.x, cz.y, cz.z, 0};
  r.m[3] = {p.x, p.y, p.z, 1};
  return r;
}

// The right-hand matrix applies first, so parent * local takes local points into the parent's
// space.
Matrix4x4 Matrix4x4::operator*(const Matrix4x4& o) const {
  Matrix4x4 r;
  for (int c = 0; c < 4; ++c) {
    for (int row = 0; row < 4; ++row) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += m[k][row] * o.m[c][k];
      r.m[c][row] = sum;
    }
  }
  return r;
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
  return {m[0][0] * p.x + m[1][0] * p.y + m[2][0] * p.z + m[3][0],
          m[0][1] * p.x + m[1][1] * p.y + m[2][1] * p.z + m[3][1],
          m[0][2] * p.x + m[1][2] * p.y + m[2][2] * p.z + m[3][2]};
}

// Leaves out the translation, as suits directions and offsets.
Vector3 Matrix4x4::MultiplyVector(Vector3 v) const {
  return {m[0][0] * v.x + m[1][0] * v.y + m[2][0] * v.z, m[0][1] * v.x + m[1][1] * v.y + m[2][1] * v.z,
          m[0][2] * v.x + m[1][2] * v.y + m[2][2] * v.z};
}

Matrix4x4 Matrix4x4::Inverse() const {
  // Affine: invert the 3x3 part by cofactors, then the translation.
  const auto& a = m;
  float c00 = a[1][1] * a[2][2] - a[2][1] * a[1][2];
  float c01 = a[2][1] * a[0][2] - a[0][1] * a[2][2];
  float c02 = a[0][1] * a[1][2] - a[1][1] * a[0][2];
  float det = a[0][0] * c00 + a[1][0] * c01 + a[2][0] * c02;
  // The determinant scales with volume, so small scales count as singular too: a uniform 0.00005
  // gives about 1.25e-13 and returns the identity.
  if (std::fabs(det) < 1e-12f) return Identity();
  float inv = 1.0f / det;
  Matrix4x4 r;
  r.m[0][0] = c00 * inv;
  r.m[0][1] = c01 * inv;
  r.m[0][2] = c02 * inv;
  r.m[1][0] = (a[2][0] * a[1][2] - a[1][0] * a[2][2]) * inv;
  r.m[1][1] = (a[0][0] * a[2][2] - a[2][0] * a[0][2]) * inv;
  r.m[1][2] = (a[1][0] * a[0][2] - a[0][0] * a[1][2]) * inv;
  r.m[2][0] = (a[1][0] * a[2][1] - a[2][0] * a[1][1]) * inv;
  r.m[2][1] = (a[2][0] * a[0][1] - a[0][0] * a[2][1]) * inv;
  r.m[2][2] = (a[0][0] * a[1][1] - a[1][0] * a[0][1]) * inv;
  r.m[0][3] = r.m[1][3] = r.m[2][3] = 0;
  // Needs the inverted 3x3 part already in r. For scale 2 and translation (4, 0, 0), the inverse
  // has scale 0.5 and translation (-2, 0, 0).
  Vector3 t = r.MultiplyVector(Translation());
  r.m[3] = {-t.x, -t.y, -t.z, 1};
  return r;
}

}  // namespace engine
