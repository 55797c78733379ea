/*
 * Provides a three-float value type with its arithmetic, products, projections, angles and
 * interpolation. Most operations are pure and return new values; the compound operators, Set and
 * the member Normalize change the object in place. Length-based helpers build on sqrMagnitude and
 * compare squares where they can, taking a root only when a real length is needed. Divisions by a
 * length are guarded in the helpers with a fallback result, while the plain division operators
 * leave the divisor to the caller.
 */
#pragma once
// 3D vector, single precision. Frame: x right, y up, z forward.
#include <cmath>

#include "platform/math/mathf.h"
#include "platform/math/vector2.h"

namespace cv {

struct Vector3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  constexpr Vector3(float x_, float y_) : x(x_), y(y_), z(0.0f) {}
  // Explicit, so a 2D vector does not silently become a 3D one in a mixed expression.
  constexpr explicit Vector3(Vector2 v) : x(v.x), y(v.y), z(0.0f) {}
  // Drops z.
  constexpr Vector2 xy() const { return {x, y}; }

  static constexpr Vector3 zero() { return {0.0f, 0.0f, 0.0f}; }
  static constexpr Vector3 one() { return {1.0f, 1.0f, 1.0f}; }
  static constexpr Vector3 up() { return {0.0f, 1.0f, 0.0f}; }
  static constexpr Vector3 down() { return {0.0f, -1.0f, 0.0f}; }
  static constexpr Vector3 left() { return {-1.0f, 0.0f, 0.0f}; }
  static constexpr Vector3 right() { return {1.0f, 0.0f, 0.0f}; }
  static constexpr Vector3 forward() { return {0.0f, 0.0f, 1.0f}; }
  static constexpr Vector3 back() { return {0.0f, 0.0f, -1.0f}; }

  // Index 0 is x and 1 is y; any other value selects z. This overload returns a reference, so it
  // can be assigned through.
  float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
  float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

  float sqrMagnitude() const { return x * x + y * y + z * z; }
  float magnitude() const { return std::sqrt(sqrMagnitude()); }
  Vector3 normalized() const { return Normalize(*this); }
  // Uses the static overload, so a vector too short to normalize becomes zero here as well.
  void Normalize() { *this = Normalize(*this); }
  void Set(float nx, float ny, float nz) { x = nx; y = ny; z = nz; }

  constexpr Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector3 operator-() const { return {-x, -y, -z}; }
  constexpr Vector3 operator*(float d) const { return {x * d, y * d, z * d}; }
  // There is no check for zero: d = 0 yields infinities or NaN, which is why the helpers below
  // test the length first.
  constexpr Vector3 operator/(float d) const { return {x / d, y / d, z / d}; }
  friend constexpr Vector3 operator*(float d, const Vector3& v) { return v * d; }
  Vector3& operator+=(const Vector3& o) { x += o.x; y += o.y; z += o.z; return *this; }
  Vector3& operator-=(const Vector3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  Vector3& operator*=(float d) { x *= d; y *= d; z *= d; return *this; }
  Vector3& operator/=(float d) { x /= d; y /= d; z /= d; return *this; }
  // Equal when closer than 1e-5.
  bool operator==(const Vector3& o) const { return (*this - o).sqrMagnitude() < 9.99999944e-11f; }
  // Inherits the tolerance of ==, so equality does not chain: x values 0, 0.8e-5 and 1.6e-5 are
  // equal as neighbours, but the first and last differ.
  bool operator!=(const Vector3& o) const { return !(*this == o); }

  static float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  // Order matters, since swapping the arguments flips the sign. right × up gives (0, 0, 1), which
  // is forward.
  static Vector3 Cross(const Vector3& a, const Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  // Zero for vectors shorter than 1e-5.
  static Vector3 Normalize(const Vector3& v) {
    float m = v.magnitude();
    return m > 1e-05f ? v / m : zero();
  }
  static float Magnitude(const Vector3& v) { return v.magnitude(); }
  static float SqrMagnitude(const Vector3& v) { return v.sqrMagnitude(); }
  static float Distance(const Vector3& a, const Vector3& b) { return (a - b).magnitude(); }
  static Vector3 Lerp(const Vector3& a, const Vector3& b, float t) {
    // Clamping t keeps the result between a and b; LerpUnclamped extrapolates instead, so 0 to 10
    // at t = 1.5 gives 15.
    return LerpUnclamped(a, b, Mathf::Clamp01(t));
  }
  static Vector3 LerpUnclamped(const Vector3& a, const Vector3& b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
  }
  static Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDistanceDelta) {
    Vector3 d = target - current;
    float sq = d.sqrMagnitude();
    // The zero test protects the division by dist. From x = 0 to 10, a step of 3 gives 3 and a
    // step of 12 stops at 10. A negative step skips the snap and moves away, so -3 gives -3.
    if (sq == 0.0f || (maxDistanceDelta >= 0.0f && sq <= maxDistanceDelta * maxDistanceDelta))
      return target;
    float dist = std::sqrt(sq);
    return current + d / dist * maxDistanceDelta;
  }
  static Vector3 Scale(const Vector3& a, const Vector3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static Vector3 Project(const Vector3& v, const Vector3& onNormal) {
    float sq = Dot(onNormal, onNormal);
    if (sq < Mathf::Epsilon) return zero();
    // Dividing by the squared length means onNormal need not be a unit vector: (3, 4, 0) onto (2,
    // 0, 0) is 6 / 4 = 1.5 times it, or (3, 0, 0).
    return onNormal * (Dot(v, onNormal) / sq);
  }
  static Vector3 ProjectOnPlane(const Vector3& v, const Vector3& planeNormal) {
    float sq = Dot(planeNormal, planeNormal);
    // With no usable normal there is nothing to remove. Project returns zero in the same case, so
    // the two parts still add up to v.
    if (sq < Mathf::Epsilon) return v;
    return v - planeNormal * (Dot(v, planeNormal) / sq);
  }
  static Vector3 Reflect(const Vector3& dir, const Vector3& normal) {
    // Expects a unit normal, as nothing here divides by its length. (1, -1, 0) against (0, 1, 0)
    // becomes (1, 1, 0).
    return normal * (-2.0f * Dot(normal, dir)) + dir;
  }
  static Vector3 ClampMagnitude(const Vector3& v, float maxLength) {
    float sq = v.sqrMagnitude();
    // The squared comparison avoids a root for vectors already short enough, and passing it means
    // sq is above zero, so the division is defined.
    if (sq > maxLength * maxLength) return v / std::sqrt(sq) * maxLength;
    return v;
  }
  // Unsigned angle in degrees, 0..180.
  static float Angle(const Vector3& from, const Vector3& to) {
    float denom = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
    // The angle to a vector of almost no length is undefined; 0 is returned rather than NaN.
    if (denom < 1e-15f) return 0.0f;
    // Rounding can push the quotient of parallel vectors slightly past 1, where acos returns NaN.
    float dot = Mathf::Clamp(Dot(from, to) / denom, -1.0f, 1.0f);
    return std::acos(dot) * Mathf::Rad2Deg;
  }
  // Angle in degrees, positive when the turn from `from` to `to` is clockwise
  // seen along `axis` (left-handed frame), i.e. the sign of axis · (from × to).
  static float SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis) {
    // From right to up the cross product is forward, so the axis forward gives +90 and the axis
    // back gives -90.
    return Angle(from, to) * Mathf::Sign(Dot(axis, Cross(from, to)));
  }
  static Vector3 Min(const Vector3& a, const Vector3& b) {
    // Works per component, so the result may equal neither input: (1, 5, 2) and (3, 4, 2) give (1,
    // 4, 2).
    return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z)};
  }
  static Vector3 Max(const Vector3& a, const Vector3& b) {
    return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z)};
  }
  // velocity is both read and written, so pass the same variable on every step, starting from zero
  // for a body at rest. target is taken by value because the body reassigns it.
  static Vector3 SmoothDamp(const Vector3& current, Vector3 target, Vector3& velocity,
                            float smoothTime, float maxSpeed, float deltaTime);
  // The same with Time::deltaTime().
  static Vector3 SmoothDamp(const Vector3& current, Vector3 target, Vector3& velocity,
                            float smoothTime, float maxSpeed = Mathf::Infinity);
  // Turns current toward target by at most maxRadiansDelta and changes its
  // length by at most maxMagnitudeDelta.
  static Vector3 RotateTowards(const Vector3& current, const Vector3& target, float maxRadiansDelta,
                               float maxMagnitudeDelta);
  static Vector3 Slerp(const Vector3& a, const Vector3& b, float t);
};

}  // namespace cv
