/*
 * Converts rotations between quaternions, Euler angles, axis and angle, and look directions, and
 * blends between them. The Euler functions share one rotation order, so the matrix elements read
 * in eulerAngles must match the product formed in Euler, and the z-only versions must keep step
 * with the full ones. LookRotation builds three axes for FromMatrix, or falls back on
 * FromToRotation, which ends in AngleAxis. Slerp and RotateTowards both run through
 * SlerpUnclamped, which hands nearly equal rotations to LerpUnclamped.
 */
#include "platform/math/quaternion.h"

#include <cmath>

namespace cv {
namespace {

// fmod keeps the sign of its input: -450 leaves -90, and adding a turn gives 270.
float WrapDegrees(float a) {
  float r = std::fmod(a, 360.0f);
  if (r < 0.0f) r += 360.0f;
  if (r >= 360.0f) r -= 360.0f;
  // fmod of a tiny negative number rounds to 360 after adding.
  if (r >= 360.0f) r = 0.0f;
  return r;
}

// Expects orthonormal columns. Each branch takes its square root for a component that is well away
// from zero, so the divisions by s stay accurate. The identity has trace 3, giving s = 4 and w =
// 1; a half turn about z has trace -1 and reaches the last branch, where s = 4 and z = 1.
Quaternion FromMatrix(float m00, float m01, float m02, float m10, float m11, float m12, float m20,
                      float m21, float m22) {
  Quaternion q;
  float trace = m00 + m11 + m22;
  if (trace > 0.0f) {
    float s = std::sqrt(trace + 1.0f) * 2.0f;
    q.w = 0.25f * s;
    q.x = (m21 - m12) / s;
    q.y = (m02 - m20) / s;
    q.z = (m10 - m01) / s;
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
    q.w = (m21 - m12) / s;
    q.x = 0.25f * s;
    q.y = (m01 + m10) / s;
    q.z = (m02 + m20) / s;
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
    q.w = (m02 - m20) / s;
    q.x = (m01 + m10) / s;
    q.y = 0.25f * s;
    q.z = (m12 + m21) / s;
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
    q.w = (m10 - m01) / s;
    q.x = (m02 + m20) / s;
    q.y = (m12 + m21) / s;
    q.z = 0.25f * s;
  }
  return Quaternion::Normalize(q);
}

}  // namespace

Quaternion Quaternion::Euler(float x, float y, float z) {
  // Fixed axes z, x, y: q = qy * qx * qz.
  float hx = x * Mathf::Deg2Rad * 0.5f;
  float hy = y * Mathf::Deg2Rad * 0.5f;
  float hz = z * Mathf::Deg2Rad * 0.5f;
  Quaternion qx(std::sin(hx), 0.0f, 0.0f, std::cos(hx));
  Quaternion qy(0.0f, std::sin(hy), 0.0f, std::cos(hy));
  Quaternion qz(0.0f, 0.0f, std::sin(hz), std::cos(hz));
  // The rightmost factor turns first. Euler(0, 90, 0) gives y and w of about 0.7071, the sine and
  // cosine of the half angle 45.
  return qy * qx * qz;
}

Quaternion Quaternion::EulerZ(float z) {
  // Euler's qy * qx is exactly the identity when both angles are 0.
  float hz = z * Mathf::Deg2Rad * 0.5f;
  Quaternion qz(0.0f, 0.0f, std::sin(hz), std::cos(hz));
  // Multiplying repeats the additions of Euler's last product, so even the sign of a zero agrees:
  // for z = -0 it gives +0 where qz holds -0.
  return identity() * qz;
}

float Quaternion::eulerAngleZ() const {
  // eulerAngles' sums for m10, m11 and m12 alone.
  Quaternion q = Normalize(*this);
  float xx = q.x * q.x, zz = q.z * q.z;
  float xy = q.x * q.y, yz = q.y * q.z;
  float wx = q.w * q.x, wz = q.w * q.z;
  float m10 = 2.0f * (xy + wz);
  float m11 = 1.0f - 2.0f * (xx + zz);
  float m12 = 2.0f * (yz - wx);
  float sx = Mathf::Clamp(-m12, -1.0f, 1.0f);
  // Must use the same threshold as eulerAngles, which also reports a roll of 0 beyond it.
  float ez = std::fabs(sx) < 0.9999f ? std::atan2(m10, m11) : 0.0f;
  return WrapDegrees(ez * Mathf::Rad2Deg);
}

Vector3 Quaternion::eulerAngles() const {
  // Rotation matrix R = Ry * Rx * Rz: R12 = -sin(x), R02/R22 give y, R10/R11 give z.
  Quaternion q = Normalize(*this);
  float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  float m00 = 1.0f - 2.0f * (yy + zz);
  float m02 = 2.0f * (xz + wy);
  float m10 = 2.0f * (xy + wz);
  float m11 = 1.0f - 2.0f * (xx + zz);
  float m12 = 2.0f * (yz - wx);
  float m20 = 2.0f * (xz - wy);
  float m22 = 1.0f - 2.0f * (xx + yy);
  float sx = Mathf::Clamp(-m12, -1.0f, 1.0f);
  float ex, ey, ez;
  // 0.9999 is a pitch of about 89.2 degrees. Beyond it m10 and m11 shrink toward zero together,
  // and their atan2 would mostly measure rounding noise.
  if (std::fabs(sx) < 0.9999f) {
    ex = std::asin(sx);
    ey = std::atan2(m02, m22);
    ez = std::atan2(m10, m11);
  } else {
    // Gimbal lock: pitch ±90°, fold the roll into the yaw.
    ex = sx > 0.0f ? Mathf::PI * 0.5f : -Mathf::PI * 0.5f;
    // With the roll taken as 0, m00 is cos(y) and m20 is -sin(y), so the yaw can still be read.
    ey = std::atan2(-m20, m00);
    ez = 0.0f;
  }
  return {WrapDegrees(ex * Mathf::Rad2Deg), WrapDegrees(ey * Mathf::Rad2Deg),
          WrapDegrees(ez * Mathf::Rad2Deg)};
}

Quaternion Quaternion::AngleAxis(float angleDegrees, const Vector3& axis) {
  Vector3 n = axis.normalized();
  if (n.sqrMagnitude() == 0.0f) return identity();
  float h = angleDegrees * Mathf::Deg2Rad * 0.5f;
  float s = std::sin(h);
  return {n.x * s, n.y * s, n.z * s, std::cos(h)};
}

void Quaternion::ToAngleAxis(float& angleDegrees, Vector3& axis) const {
  Quaternion q = Normalize(*this);
  // q and -q are the same rotation, and a non-negative w keeps the angle within 180: w = -0.5
  // would give 240 degrees, the flipped one gives 120 about the opposite axis.
  if (q.w < 0.0f) q = {-q.x, -q.y, -q.z, -q.w};
  float w = Mathf::Clamp(q.w, -1.0f, 1.0f);
  angleDegrees = 2.0f * std::acos(w) * Mathf::Rad2Deg;
  float s = std::sqrt(1.0f - w * w);
  // With almost no turn the axis is undefined and s is near zero, so a fixed axis stands in.
  if (s < 1e-6f) axis = Vector3::right();
  else axis = Vector3(q.x / s, q.y / s, q.z / s);
}

Quaternion Quaternion::FromToRotation(const Vector3& from, const Vector3& to) {
  Vector3 a = from.normalized();
  Vector3 b = to.normalized();
  if (a.sqrMagnitude() == 0.0f || b.sqrMagnitude() == 0.0f) return identity();
  float dot = Mathf::Clamp(Vector3::Dot(a, b), -1.0f, 1.0f);
  if (dot > 0.999999f) return identity();
  if (dot < -0.999999f) {
    // Opposite directions have no usable cross product. Any perpendicular axis serves for a half
    // turn; up replaces right when a lies along right.
    Vector3 axis = Vector3::Cross(Vector3::right(), a);
    if (axis.sqrMagnitude() < 1e-6f) axis = Vector3::Cross(Vector3::up(), a);
    return AngleAxis(180.0f, axis);
  }
  Vector3 axis = Vector3::Cross(a, b);
  return AngleAxis(std::acos(dot) * Mathf::Rad2Deg, axis);
}

Quaternion Quaternion::LookRotation(const Vector3& forward, const Vector3& up) {
  Vector3 f = forward.normalized();
  if (f.sqrMagnitude() == 0.0f) return identity();
  Vector3 r = Vector3::Cross(up, f);
  if (r.sqrMagnitude() < 1e-12f) {
    // Up parallel to forward: the shortest turn from +z.
    return FromToRotation(Vector3::forward(), f);
  }
  r = r.normalized();
  // f and r are perpendicular unit vectors, so u needs no normalizing.
  Vector3 u = Vector3::Cross(f, r);
  // Columns are the rotated x, y, z axes.
  return FromMatrix(r.x, u.x, f.x, r.y, u.y, f.y, r.z, u.z, f.z);
}

float Quaternion::Angle(const Quaternion& a, const Quaternion& b) {
  // The absolute value treats q and -q as equal. Differences below about 0.16 degrees come out as
  // exactly 0, which RotateTowards tests before dividing.
  float dot = Mathf::Min(std::fabs(Dot(a, b)), 1.0f);
  return dot > 1.0f - 1e-6f ? 0.0f : std::acos(dot) * 2.0f * Mathf::Rad2Deg;
}

Quaternion Quaternion::RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegreesDelta) {
  float angle = Angle(from, to);
  if (angle == 0.0f) return to;
  // With 90 degrees to go and a limit of 30, t is 1/3. The cap at 1 prevents passing the target; a
  // negative limit turns away from it.
  return SlerpUnclamped(from, to, Mathf::Min(1.0f, maxDegreesDelta / angle));
}

Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& b, float t) {
  return SlerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Quaternion::SlerpUnclamped(const Quaternion& a, const Quaternion& b0, float t) {
  Quaternion b = b0;
  float dot = Dot(a, b);
  if (dot < 0.0f) {  // take the short way round
    b = {-b.x, -b.y, -b.z, -b.w};
    dot = -dot;
  }
  // sin(theta) nears zero here and would spoil the division, while a straight blend is almost the
  // same arc.
  if (dot > 0.9995f) return LerpUnclamped(a, b, t);
  float theta = std::acos(Mathf::Clamp(dot, -1.0f, 1.0f));
  float s = std::sin(theta);
  float wa = std::sin((1.0f - t) * theta) / s;
  float wb = std::sin(t * theta) / s;
  return Normalize({a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb});
}

Quaternion Quaternion::Lerp(const Quaternion& a, const Quaternion& b, float t) {
  return LerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Quaternion::LerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
  // Flipping b's sign takes the shorter way. Normalizing restores unit length, but the turning
  // speed varies with t.
  float sign = Dot(a, b) < 0.0f ? -1.0f : 1.0f;
  float s = 1.0f - t;
  return Normalize({a.x * s + b.x * sign * t, a.y * s + b.y * sign * t, a.z * s + b.z * sign * t,
                    a.w * s + b.w * sign * t});
}

}  // namespace cv
