#pragma once
// Rotation quaternion, single precision. Euler angles are in degrees and
// applied z (roll), then x (pitch), then y (yaw) about fixed axes: a positive
// x pitches the nose (+z) down, a positive y yaws it right (toward +x).
// Extracted Euler angles lie in [0, 360).
#include <cmath>

#include "platform/math/mathf.h"
#include "platform/math/vector3.h"

namespace cv {

struct Quaternion {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 1.0f;

  constexpr Quaternion() = default;
  constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

  static constexpr Quaternion identity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }

  static Quaternion Euler(float x, float y, float z);
  static Quaternion Euler(const Vector3& euler) { return Euler(euler.x, euler.y, euler.z); }
  Vector3 eulerAngles() const;
  // Euler(0, 0, z) and eulerAngles().z to the same bits, without the work
  // for the other two axes (a jet's model banks about z every tick).
  static Quaternion EulerZ(float z);
  float eulerAngleZ() const;
  void SetEulerAngles(const Vector3& euler) { *this = Euler(euler); }

  static Quaternion AngleAxis(float angleDegrees, const Vector3& axis);
  // Angle in degrees and unit axis of this rotation.
  void ToAngleAxis(float& angleDegrees, Vector3& axis) const;
  static Quaternion FromToRotation(const Vector3& from, const Vector3& to);
  // Identity for a zero forward; `up` only orients the roll.
  static Quaternion LookRotation(const Vector3& forward, const Vector3& up = Vector3::up());
  static Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegreesDelta);
  // Angle in degrees between two rotations (0..180).
  static float Angle(const Quaternion& a, const Quaternion& b);
  static float Dot(const Quaternion& a, const Quaternion& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  }
  static Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
  static Quaternion SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
  static Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t);
  static Quaternion LerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
  // Inline, like the products below: a simulation step calls them for every
  // transform it reads.
  static Quaternion Inverse(const Quaternion& q) {
    const float n = Dot(q, q);
    if (n == 0.0f) return identity();
    return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
  }
  static Quaternion Normalize(const Quaternion& q) {
    const float m = std::sqrt(Dot(q, q));
    if (m < Mathf::Epsilon) return identity();
    return {q.x / m, q.y / m, q.z / m, q.w / m};
  }
  Quaternion normalized() const { return Normalize(*this); }

  // Composition: (a * b) applies b first, then a.
  Quaternion operator*(const Quaternion& o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y,
            w * o.y + y * o.w + z * o.x - x * o.z,
            w * o.z + z * o.w + x * o.y - y * o.x,
            w * o.w - x * o.x - y * o.y - z * o.z};
  }
  Vector3 operator*(const Vector3& p) const {
    const float x2 = x * 2.0f, y2 = y * 2.0f, z2 = z * 2.0f;
    const float xx = x * x2, yy = y * y2, zz = z * z2;
    const float xy = x * y2, xz = x * z2, yz = y * z2;
    const float wx = w * x2, wy = w * y2, wz = w * z2;
    return {(1.0f - (yy + zz)) * p.x + (xy - wz) * p.y + (xz + wy) * p.z,
            (xy + wz) * p.x + (1.0f - (xx + zz)) * p.y + (yz - wx) * p.z,
            (xz - wy) * p.x + (yz + wx) * p.y + (1.0f - (xx + yy)) * p.z};
  }
  // Dot above 0.999999, as the engine compares (q and -q compare unequal;
  // use Angle to compare rotations).
  bool operator==(const Quaternion& o) const { return Dot(*this, o) > 0.999999f; }
  bool operator!=(const Quaternion& o) const { return !(*this == o); }
};

}  // namespace cv
