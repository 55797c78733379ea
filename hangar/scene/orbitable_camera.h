#pragma once
// A camera behaviour that orbits a target: each after-frame update the
// elevation and yaw in effect approach the ones asked for (along the
// shorter arc, at the `drag` rate), the distance follows the elevation when
// `zoom` is set (higher is further out), and the camera is placed on the
// sphere around the target and drawn with `visualOffset`.
// Angles in degrees (elevation about the camera's horizontal axis, yaw about
// the world's vertical one), distances in scene units, times in seconds.
#include <utility>

#include "hangar/scene/movable_camera.h"

namespace cv {

class OrbitableCamera : public MovableCamera {
 public:
  float distanceMin = 1.0f;
  float distanceMax = 5.0f;
  float yMinLimit = 10.0f;
  float yMaxLimit = 45.0f;
  // Raises the lower elevation bound actually used: yMinLimit + yMinOffset.
  float yMinOffset = 0.0f;
  // Per second.
  float drag = 4.0f;
  bool zoom = true;
  Vector3 posOffset;
  Vector3 visualOffset;
  Ref<Transform> target;
  float distance = 0.0f;
  // Elevation and yaw being approached, and in effect.
  float targetRotationX = 0.0f;
  float targetRotationY = 0.0f;
  float currentRotationX = 0.0f;
  float currentRotationY = 0.0f;
  // Euler angles applied in the camera's own frame after placing it.
  Vector3 rotationOffset;
  Ref<Camera> orbitableCamera;

  float YMinLimit() const { return yMinLimit; }
  void SetYMinLimit(float v) { yMinLimit = v; }
  float YMaxLimit() const { return yMaxLimit; }
  void SetYMaxLimit(float v) { yMaxLimit = v; }
  float MinDistance() const { return distanceMin; }
  void SetMinDistance(float v) { distanceMin = v; }
  float MaxDistance() const { return distanceMax; }
  void SetMaxDistance(float v) { distanceMax = v; }
  Vector3 PosOffset() const { return posOffset; }
  void SetPosOffset(const Vector3& v) { posOffset = v; }
  Vector3 VisualOffset() const { return visualOffset; }
  void SetVisualOffset(const Vector3& v) { visualOffset = v; }
  // (yaw 0, elevation yMinLimit).
  std::pair<float, float> InitialRotation() const { return {0.0f, yMinLimit}; }

  virtual void SetTarget(Ref<Transform> newTarget) { SetTarget(newTarget, Vector3::zero()); }
  virtual void SwitchTarget(Ref<Transform> newTarget) { target = newTarget; }
  virtual void SetTarget(Ref<Transform> newTarget, const Vector3& offset);
  virtual void EnableOrbit() { SetEnabled(true); }
  virtual void DisableOrbit() { SetEnabled(false); }
  Transform* GetTarget() const { return target.Get(); }

  void Init();
  // Folds into [-360, 360], then clamps to [min, max].
  static float ClampAngle(float angle, float min, float max);
  // x yaw, y elevation; the clamped elevation is written back.
  void SetRotation(float& x, float& y);
  void InstantRotation(float& x, float& y);
  // Places the camera at elevation x, yaw y; nothing without a target.
  void SetRotation(float x, float y, float rotDistance);
  void SetDistance(float distanceFactor);
  // Blends the five limits to new values over one second.
  Routine SetNewDistance(float minDistance, float maxDistance, float minYDist, float maxYDist, Vector3 offset);

 protected:
  void Awake() override;
  void LateUpdate() override { Orbit(); }
  // The orbit step of the after-frame update.
  void Orbit();
  // The lower elevation bound in use.
  float ElevationMin() const { return yMinLimit + yMinOffset; }
  // The orbit distance for an elevation; distanceMin for an empty range.
  float DistanceForElevation(float elevation) const;
};

}  // namespace cv
