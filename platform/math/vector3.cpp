/*
 * Damps, rotates and spherically blends vectors, working from lengths and unit directions. The 2D
 * SmoothDamp lifts its inputs into z = 0, runs the 3D one and drops z again. Slerp works out the
 * angle and the final length itself and leaves the turning to RotateTowards. No state is kept
 * here: the caller holds the damping velocity and passes it back in on the next step.
 */
#include "platform/math/vector3.h"

#include "platform/math/quaternion.h"

namespace cv {

Vector2 Vector2::SmoothDamp(Vector2 current, Vector2 target, Vector2& velocity, float smoothTime,
                            float maxSpeed, float deltaTime) {
  // The 3D call updates this copy, so it must be written back or the caller would lose its speed
  // between steps.
  Vector3 v(velocity);
  Vector3 r = Vector3::SmoothDamp(Vector3(current), Vector3(target), v, smoothTime, maxSpeed, deltaTime);
  velocity = v.xy();
  return r.xy();
}

Vector3 Vector3::SmoothDamp(const Vector3& current, Vector3 target, Vector3& velocity,
                            float smoothTime, float maxSpeed, float deltaTime) {
  // The floor keeps the division below finite for a zero or negative smoothTime.
  smoothTime = Mathf::Max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * deltaTime;
  float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  Vector3 change = current - target;
  Vector3 originalTo = target;
  float maxChange = maxSpeed * smoothTime;
  float maxChangeSq = maxChange * maxChange;
  float sqDist = change.sqrMagnitude();
  // Limits the gap the spring sees, and so its speed. With maxSpeed 10 and smoothTime 0.5 a gap of
  // 20 counts as 5. An infinite maxSpeed makes the test false.
  if (sqDist > maxChangeSq) change = change / std::sqrt(sqDist) * maxChange;
  target = current - change;
  Vector3 temp = (velocity + change * omega) * deltaTime;
  velocity = (velocity - temp * omega) * exp;
  Vector3 output = target + (change + temp) * exp;
  // Never overshoot the target.
  if (Dot(originalTo - current, output - originalTo) > 0.0f) {
    output = originalTo;
    // output was just set to originalTo, so the velocity becomes zero either way; the test avoids
    // 0/0 when deltaTime is zero.
    velocity = deltaTime > 0.0f ? (output - originalTo) / deltaTime : zero();
  }
  return output;
}

Vector3 Vector3::RotateTowards(const Vector3& current, const Vector3& target, float maxRadiansDelta,
                               float maxMagnitudeDelta) {
  float currentMag = current.magnitude();
  float targetMag = target.magnitude();
  // A vector this short has no usable direction, so the step runs along a straight line instead of
  // dividing by its length.
  if (currentMag < 1e-6f || targetMag < 1e-6f)
    return MoveTowards(current, target, maxMagnitudeDelta);
  Vector3 from = current / currentMag;
  Vector3 to = target / targetMag;
  float angle = std::acos(Mathf::Clamp(Dot(from, to), -1.0f, 1.0f));
  float newMag = Mathf::MoveTowards(currentMag, targetMag, maxMagnitudeDelta);
  // Lands exactly on the target direction once it is within reach. Coinciding directions must also
  // leave here, because their cross product gives no axis.
  if (angle <= maxRadiansDelta || angle < 1e-6f) return to * newMag;
  Vector3 axis = Cross(from, to);
  // Both inputs have unit length, so this is the squared sine of the angle between them.
  if (axis.sqrMagnitude() < 1e-12f) {
    // Opposite directions: any perpendicular axis will do.
    axis = Cross(from, std::fabs(from.x) < 0.9f ? Vector3::right() : Vector3::up());
  }
  Quaternion q = Quaternion::AngleAxis(maxRadiansDelta * Mathf::Rad2Deg, axis.normalized());
  return (q * from) * newMag;
}

Vector3 Vector3::Slerp(const Vector3& a, const Vector3& b, float t) {
  t = Mathf::Clamp01(t);
  float aMag = a.magnitude();
  float bMag = b.magnitude();
  float mag = aMag + (bMag - aMag) * t;
  // mag is not used here: without two directions the blend is a plain linear one.
  if (aMag < 1e-6f || bMag < 1e-6f) return LerpUnclamped(a, b, t);
  float angle = std::acos(Mathf::Clamp(Dot(a / aMag, b / bMag), -1.0f, 1.0f));
  // The infinite length step is harmless because the result is normalized and rescaled. Lengths 2
  // and 4 at t = 0.5 give length 3, turned by half the angle.
  return RotateTowards(a, b, angle * t, Mathf::Infinity).normalized() * mag;
}

}  // namespace cv
