/*
 * Keeps a camera on a sphere around its target, easing the angles in effect towards the requested
 * ones. Input sets targetRotationX and targetRotationY through the two-argument SetRotation; Orbit
 * then moves the current pair, works out the distance and places the camera with the
 * three-argument one. The X fields hold elevation and the Y fields yaw, while the two-argument
 * calls take yaw first.
 */
#include "hangar/scene/orbitable_camera.h"

#include "platform/math/mathf.h"
#include "platform/scene/game_object.h"
#include "platform/scene/time.h"
#include "platform/scene/transform.h"

namespace cv {

void OrbitableCamera::Awake() {
  MovableCamera::Awake();
  if (!orbitableCamera) orbitableCamera = GetComponent<Camera>();
}

float OrbitableCamera::ClampAngle(float angle, float min, float max) {
  // One turn is folded before the clamp: with limits 10 and 45, an angle of 400 becomes 40 and
  // stays 40, where a bare clamp would give 45.
  if (angle < -360.0f) angle += 360.0f;
  if (angle > 360.0f) angle -= 360.0f;
  return Mathf::Clamp(angle, min, max);
}

float OrbitableCamera::DistanceForElevation(float elevation) const {
  const float range = yMaxLimit - yMinLimit;
  // An empty range would divide by zero: the closest distance.
  const float factor = range > 0.0f ? ((elevation - yMinLimit) + yMinOffset) / range : 0.0f;
  // With the default limits and no offset, elevation 27.5 gives (27.5 - 10) / 35 = 0.5, halfway
  // between 1 and 5, so a distance of 3.
  return Mathf::Lerp(distanceMin, distanceMax, factor);
}

void OrbitableCamera::SetTarget(Ref<Transform> newTarget, const Vector3& offset) {
  target = newTarget;
  rotationOffset = offset;
  // Restarts the orbit at the lowest elevation and yaw 0; SwitchTarget changes the target and
  // keeps the angles.
  Init();
}

void OrbitableCamera::Init() {
  const float p = ClampAngle(yMinLimit, ElevationMin(), yMaxLimit);
  // Setting the requested and current angles together leaves Orbit nothing to ease, so the camera
  // starts in place.
  targetRotationX = currentRotationX = p;
  targetRotationY = currentRotationY = 0.0f;
  distance = DistanceForElevation(p);
  SetRotation(p, 0.0f, distance);
}

void OrbitableCamera::SetRotation(float& x, float& y) {
  y = ClampAngle(y, ElevationMin(), yMaxLimit);
  targetRotationX = y;
  targetRotationY = x;
}

void OrbitableCamera::InstantRotation(float& x, float& y) {
  SetRotation(x, y);
  currentRotationX = y;
  currentRotationY = x;
  // The arguments swap here because this overload takes elevation first. The distance is the
  // existing one; with zoom set, the next Orbit derives it from the new elevation.
  SetRotation(y, x, distance);
}

void OrbitableCamera::SetRotation(float x, float y, float rotDistance) {
  if (!target) return;
  const Quaternion q = Quaternion::Euler(x, y, 0.0f);
  // At elevation 0, yaw 0 and distance 5, the camera sits at the target plus (0, 0, -5) plus
  // posOffset.
  const Vector3 position = q * Vector3(0.0f, 0.0f, -rotDistance) + target->position() + posOffset;
  transform()->SetRotation(q);
  transform()->SetPosition(position);
  // Comes after SetRotation, which would overwrite it. It turns the camera on the spot, so the
  // target can sit off centre.
  transform()->Rotate(rotationOffset);
}

// Lasts only while zoom is off; with zoom on, the next Orbit replaces the distance.
void OrbitableCamera::SetDistance(float distanceFactor) {
  distance = Mathf::Lerp(distanceMin, distanceMax, distanceFactor);
}

Routine OrbitableCamera::SetNewDistance(float minDistance, float maxDistance, float minYDist, float maxYDist,
                                        Vector3 offset) {
  // The starting values are copied because the loop overwrites the fields; blending from the live
  // fields would compound every step.
  const float fromMin = distanceMin, fromMax = distanceMax, fromYMin = yMinLimit, fromYMax = yMaxLimit;
  const Vector3 fromOffset = posOffset;
  const AnimationCurve curve = AnimationCurve::EaseInOut(0.0f, 0.0f, 1.0f, 1.0f);
  float time = 0.0f;
  while (time < 1.0f) {
    time += Time::deltaTime();
    const float t = curve.Evaluate(time);
    distanceMin = Mathf::Lerp(fromMin, minDistance, t);
    distanceMax = Mathf::Lerp(fromMax, maxDistance, t);
    yMinLimit = Mathf::Lerp(fromYMin, minYDist, t);
    yMaxLimit = Mathf::Lerp(fromYMax, maxYDist, t);
    posOffset = Vector3::Lerp(fromOffset, offset, t);
    co_await WaitForEndOfFrame();
  }
  // Lands exactly on the requested values, whatever the last frame's time evaluated to.
  distanceMin = minDistance;
  distanceMax = maxDistance;
  yMinLimit = minYDist;
  yMaxLimit = maxYDist;
  posOffset = offset;
}

void OrbitableCamera::Orbit() {
  if (!target) return;
  // The share of the remaining gap closed this frame: at 60 frames a second and drag 4, about
  // 0.067, so the motion slows as it nears the goal.
  const float step = Time::deltaTime() * drag;
  currentRotationX = Mathf::LerpAngle(currentRotationX, targetRotationX, step);
  currentRotationY = Mathf::LerpAngle(currentRotationY, targetRotationY, step);
  if (zoom) distance = DistanceForElevation(currentRotationX);
  // The limits can change while zoom is off, so a distance set earlier may lie outside them.
  distance = Mathf::Clamp(distance, distanceMin, distanceMax);
  SetRotation(currentRotationX, currentRotationY, distance);
  if (Camera* camera = orbitableCamera.Get()) SetViewMatrix(*camera, visualOffset);
}

}  // namespace cv
