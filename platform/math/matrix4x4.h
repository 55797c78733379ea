#pragma once
// A 4x4 matrix, column-major like the drawing back end's, acting on column
// vectors: M * p. Used for whole view matrices (a camera's world-to-camera
// matrix) and transform matrices.
#include <array>

#include "platform/math/quaternion.h"
#include "platform/math/vector3.h"

namespace cv {

struct Matrix4x4 {
  std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  static Matrix4x4 identity() { return {}; }
  static Matrix4x4 Translate(const Vector3& v);
  static Matrix4x4 Scale(const Vector3& v);
  static Matrix4x4 Rotate(const Quaternion& q);
  // Translation × rotation × scale.
  static Matrix4x4 TRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale);

  float& operator()(int row, int col) { return m[static_cast<std::size_t>(col * 4 + row)]; }
  float operator()(int row, int col) const { return m[static_cast<std::size_t>(col * 4 + row)]; }
  const float* data() const { return m.data(); }

  Matrix4x4 operator*(const Matrix4x4& o) const;
  bool operator==(const Matrix4x4& o) const { return m == o.m; }

  // With the perspective divide when the last row is not (0, 0, 0, 1).
  Vector3 MultiplyPoint(const Vector3& p) const;
  // The affine part only.
  Vector3 MultiplyPoint3x4(const Vector3& p) const;
  Vector3 MultiplyVector(const Vector3& v) const;
  // The zero matrix when it has no inverse.
  Matrix4x4 inverse() const;
};

}  // namespace cv
