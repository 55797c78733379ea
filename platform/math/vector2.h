/*
 * A small value type whose arithmetic returns new vectors, while the compound operators, Set and
 * Normalize change the vector in place. Functions that divide by a length they compute check for
 * the degenerate case first, so zero vectors give a defined result. Equality is approximate and
 * built on the squared length of the difference, which avoids a square root.
 */
#pragma once
// 2D vector, single precision (screen and map positions, UI sizes).
#include <cmath>

#include "platform/math/mathf.h"

namespace cv {

struct Vector2 {
  float x = 0.0f;
  float y = 0.0f;

  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

  static constexpr Vector2 zero() { return {0.0f, 0.0f}; }
  static constexpr Vector2 one() { return {1.0f, 1.0f}; }
  static constexpr Vector2 up() { return {0.0f, 1.0f}; }
  static constexpr Vector2 down() { return {0.0f, -1.0f}; }
  static constexpr Vector2 left() { return {-1.0f, 0.0f}; }
  static constexpr Vector2 right() { return {1.0f, 0.0f}; }

  float& operator[](int i) { return i == 0 ? x : y; }
  float operator[](int i) const { return i == 0 ? x : y; }

  float sqrMagnitude() const { return x * x + y * y; }
  float magnitude() const { return std::sqrt(sqrMagnitude()); }
  // The result has unit length or is exactly zero, the latter for lengths up to 1e-5, so callers
  // can test for a missing direction.
  Vector2 normalized() const {
    float m = magnitude();
    return m > 1e-05f ? Vector2(x / m, y / m) : zero();
  }
  void Normalize() { *this = normalized(); }
  void Set(float nx, float ny) { x = nx; y = ny; }

  constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vector2 operator-() const { return {-x, -y}; }
  constexpr Vector2 operator*(float d) const { return {x * d, y * d}; }
  constexpr Vector2 operator/(float d) const { return {x / d, y / d}; }
  friend constexpr Vector2 operator*(float d, Vector2 v) { return v * d; }
  Vector2& operator+=(Vector2 o) { x += o.x; y += o.y; return *this; }
  Vector2& operator-=(Vector2 o) { x -= o.x; y -= o.y; return *this; }
  Vector2& operator*=(float d) { x *= d; y *= d; return *this; }
  Vector2& operator/=(float d) { x /= d; y /= d; return *this; }
  // Equal when closer than 1e-5.
  bool operator==(Vector2 o) const { return (*this - o).sqrMagnitude() < 9.99999944e-11f; }
  // The tolerance makes equality non-transitive: two steps of 0.8e-5 each compare equal, but their
  // ends, 1.6e-5 apart, do not.
  bool operator!=(Vector2 o) const { return !(*this == o); }

  static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
  static float Distance(Vector2 a, Vector2 b) { return (a - b).magnitude(); }
  static Vector2 Lerp(Vector2 a, Vector2 b, float t) {
    t = Mathf::Clamp01(t);
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
  }
  // t outside 0..1 extrapolates: from 0 to 10, t = 1.5 gives 15.
  static Vector2 LerpUnclamped(Vector2 a, Vector2 b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
  }
  static Vector2 MoveTowards(Vector2 current, Vector2 target, float maxDistanceDelta) {
    Vector2 d = target - current;
    float sq = d.sqrMagnitude();
    // The zero test prevents dividing by a zero distance below. The sign test is needed because
    // squaring would hide a negative limit, which is meant to fall through and move away from the
    // target.
    if (sq == 0.0f || (maxDistanceDelta >= 0.0f && sq <= maxDistanceDelta * maxDistanceDelta))
      return target;
    float dist = std::sqrt(sq);
    // From (0, 0) toward (3, 4) with a limit of 1, the distance is 5 and the result is (0.6, 0.8).
    return current + d / dist * maxDistanceDelta;
  }
  static Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
  // A quarter turn counter-clockwise: right (1, 0) becomes up (0, 1).
  static Vector2 Perpendicular(Vector2 d) { return {-d.y, d.x}; }
  // normal must have unit length. For dir (1, -1) and normal (0, 1), f is 2 and the result is (1,
  // 1).
  static Vector2 Reflect(Vector2 dir, Vector2 normal) {
    float f = -2.0f * Dot(normal, dir);
    return {f * normal.x + dir.x, f * normal.y + dir.y};
  }
  static Vector2 ClampMagnitude(Vector2 v, float maxLength) {
    float sq = v.sqrMagnitude();
    // A zero vector never gets here, since 0 cannot exceed a square. (3, 4) limited to 2.5 becomes
    // (1.5, 2).
    if (sq > maxLength * maxLength) return v / std::sqrt(sq) * maxLength;
    return v;
  }
  // Unsigned angle in degrees, 0..180.
  static float Angle(Vector2 from, Vector2 to) {
    float denom = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
    if (denom < 1e-15f) return 0.0f;
    // Rounding can push the cosine just past 1, where acos returns NaN.
    float dot = Mathf::Clamp(Dot(from, to) / denom, -1.0f, 1.0f);
    return std::acos(dot) * Mathf::Rad2Deg;
  }
  // Counter-clockwise positive.
  static float SignedAngle(Vector2 from, Vector2 to) {
    // The sign comes from the 2D cross product. It is 0 for opposite vectors and Sign(0) is 1, so
    // they give +180.
    float sign = Mathf::Sign(from.x * to.y - from.y * to.x);
    return Angle(from, to) * sign;
  }
  static Vector2 Min(Vector2 a, Vector2 b) { return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y)}; }
  static Vector2 Max(Vector2 a, Vector2 b) { return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y)}; }
  static Vector2 SmoothDamp(Vector2 current, Vector2 target, Vector2& velocity, float smoothTime,
                            float maxSpeed, float deltaTime);
};

}  // namespace cv
