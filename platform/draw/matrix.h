#pragma once
// The 4x4 matrices the drawing passes hand to GL (column-major). World space
// follows the engine: left-handed, y up, a camera looks along +z; the view
// matrix flips z so that GL's clip space comes out right.
#include <array>
#include <cmath>

#include "platform/math/quaternion.h"
#include "platform/math/vector3.h"

namespace cv::draw {

struct Mat4 {
  std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  float& at(int row, int col) { return m[static_cast<std::size_t>(col * 4 + row)]; }
  float at(int row, int col) const { return m[static_cast<std::size_t>(col * 4 + row)]; }
  const float* data() const { return m.data(); }

  Mat4 operator*(const Mat4& o) const {
    Mat4 r;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        float s = 0;
        for (int k = 0; k < 4; ++k) s += at(i, k) * o.at(k, j);
        r.at(i, j) = s;
      }
    return r;
  }
  Vector3 MultiplyPoint(const Vector3& p) const {
    float x = at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3);
    float y = at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3);
    float z = at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3);
    float w = at(3, 0) * p.x + at(3, 1) * p.y + at(3, 2) * p.z + at(3, 3);
    return w != 0.0f ? Vector3{x / w, y / w, z / w} : Vector3{x, y, z};
  }

  // The affine map whose origin and axes are the given points' images.
  static Mat4 FromBasis(const Vector3& origin, const Vector3& x, const Vector3& y, const Vector3& z) {
    Mat4 r;
    const Vector3 cols[4] = {x, y, z, origin};
    for (int c = 0; c < 4; ++c) {
      r.at(0, c) = cols[c].x;
      r.at(1, c) = cols[c].y;
      r.at(2, c) = cols[c].z;
      r.at(3, c) = c == 3 ? 1.0f : 0.0f;
    }
    return r;
  }
  static Mat4 Ortho(float left, float right, float bottom, float top, float nearZ, float farZ) {
    Mat4 r;
    r.at(0, 0) = 2.0f / (right - left);
    r.at(1, 1) = 2.0f / (top - bottom);
    r.at(2, 2) = -2.0f / (farZ - nearZ);
    r.at(0, 3) = -(right + left) / (right - left);
    r.at(1, 3) = -(top + bottom) / (top - bottom);
    r.at(2, 3) = -(farZ + nearZ) / (farZ - nearZ);
    return r;
  }
  static Mat4 Perspective(float fovYDegrees, float aspect, float nearZ, float farZ) {
    Mat4 r;
    const float f = 1.0f / std::tan(fovYDegrees * 0.5f * 3.14159265f / 180.0f);
    r.at(0, 0) = f / aspect;
    r.at(1, 1) = f;
    r.at(2, 2) = (farZ + nearZ) / (nearZ - farZ);
    r.at(2, 3) = 2.0f * farZ * nearZ / (nearZ - farZ);
    r.at(3, 2) = -1.0f;
    r.at(3, 3) = 0.0f;
    return r;
  }
  // World to GL eye space for an eye at `position` turned by `rotation`.
  static Mat4 View(const Vector3& position, const Quaternion& rotation) {
    const Quaternion inv = Quaternion::Inverse(rotation);
    const Vector3 ax = inv * Vector3{1, 0, 0}, ay = inv * Vector3{0, 1, 0}, az = inv * Vector3{0, 0, 1};
    const Vector3 t = inv * (Vector3{0, 0, 0} - position);
    Mat4 r = FromBasis(t, ax, ay, az);
    for (int c = 0; c < 4; ++c) r.at(2, c) = -r.at(2, c);
    return r;
  }
  Mat4 Inverse() const;
};

}  // namespace cv::draw
