/*
 * Adds player input, idle turning and a view offset to the orbit. LateUpdate first orbits toward
 * the target angles, then reads the fingers: one finger turns the camera, two change the field of
 * view. Drags and the idle turn both go through ApplyInputAngles, which limits the elevation and
 * sets the targets for the next frame's orbit. The offset and field-of-view resets run beside this
 * as routines sharing visualOffset and fov.
 */
#include "hangar/scene/hangar_camera.h"

#include <cmath>

#include "platform/math/mathf.h"
#include "platform/scene/game_object.h"
#include "platform/scene/time.h"

namespace cv {

void HangarCamera::Awake() {
  OrbitableCamera::Awake();
  // The manager may ease the field of view before this camera starts.
  if (Camera* camera = cameraObject.Get()) fov = camera->fieldOfView;
}

void HangarCamera::Start() {
  idleTimer = 0.0f;
  SetTarget(cameraTarget);
  camRotationX = initialCamRotation;
  camRotationY = ClampAngle(initialCamHeight, ElevationMin(), yMaxLimit);
  targetRotationX = camRotationY;
  targetRotationY = camRotationX;
  if (Camera* camera = cameraObject.Get()) fov = camera->fieldOfView;
  // Stored once for Pinch, so changing fovMin or fovMax later requires updating it too.
  fovDelta = fovMax - fovMin;
}

void HangarCamera::SetVisualOffset() {
  ResetFov();
  // Starting from the present offset avoids a jump when an earlier blend hasn't finished.
  StartCameraRoutine(ChangeVisualState(visualOffset, Vector3::zero()));
}

void HangarCamera::SetVisualOffsetStore() {
  ResetFov();
  StartCameraRoutine(ChangeVisualState(visualOffset, visualOffsetStore));
}

void HangarCamera::ResetFov() {
  Camera* camera = cameraObject.Get();
  if (camera && camera->isActiveAndEnabled()) StartCameraRoutine(ResetFovCor());
}

Routine HangarCamera::ChangeVisualState(Vector3 from, Vector3 to) {
  co_await BlendOffset(visualOffset, from, to, AnimationCurve::EaseInOut(0.0f, 0.0f, deltaTimeToTransition, 1.0f),
                       deltaTimeToTransition);
  transitioning_ = false;
  visualOffset = to;
}

Routine HangarCamera::ResetFovCor() {
  const AnimationCurve curve = AnimationCurve::EaseInOut(0.0f, 0.0f, deltaTimeToTransition, 1.0f);
  float timer = 0.0f;
  // Two frames at a curve value of 0.5 leave a quarter of the gap, not half. A transition time of
  // 0 skips the loop and goes straight to fovMax.
  while (timer < deltaTimeToTransition) {
    timer += Time::deltaTime();
    // From the current value each frame, so the approach quickens.
    fov = Mathf::Lerp(fov, fovMax, curve.Evaluate(timer));
    if (Camera* camera = cameraObject.Get()) camera->fieldOfView = fov;
    co_await NextFrame();
  }
  fov = fovMax;
  if (Camera* camera = cameraObject.Get()) camera->fieldOfView = fov;
}

void HangarCamera::LateUpdate() {
  // While another behaviour is in charge or the manager is flying the camera back, orbiting here
  // would overwrite its pose.
  if (transitioning_) return;
  Orbit();
  if (Camera* camera = cameraObject.Get()) camera->nearClipPlane = nearPlane;
  TouchDrag* input = touchDrag.Get();
  if (input && input->IsDragging()) {
    const auto& fingers = input->Fingers();
    if (fingers.size() >= 2) Pinch(fingers[0], fingers[1]);
    else if (fingers.size() == 1) Drag(fingers[0].InputDelta);
  }
  // Counted after the input, so a drag in this frame restarts the count from 0. A pinch doesn't,
  // and the idle turn goes on through it.
  idleTimer += Time::deltaTime();
  if (idleTimer > IdleSecondsToRotate) {
    camRotationX += Time::deltaTime();
    ApplyInputAngles();
  }
}

void HangarCamera::Pinch(const TouchDrag::Finger& a, const TouchDrag::Finger& b) {
  // An empty range leaves nothing to pinch (and would divide by zero).
  if (fovDelta == 0.0f) return;
  const float before = (a.LastPosition - b.LastPosition).magnitude();
  // Last position plus delta is where each finger is now, so spreading the fingers makes before -
  // now negative and narrows the view.
  const float now = ((a.LastPosition + a.InputDelta) - (b.LastPosition + b.InputDelta)).magnitude();
  // With limits 30 and 60, fovDelta is 30. At a fov of 50 each unit of gap counts |30 - 50| / 60 =
  // 1/3 degree, so spreading by 12 gives 46.
  fov = Mathf::Clamp(fov + (before - now) * std::fabs(fovDelta - fov) / (2.0f * fovDelta), fovMin, fovMax);
  if (Camera* camera = cameraObject.Get()) camera->fieldOfView = fov;
}

void HangarCamera::Drag(const Vector2& input) {
  // Yaw turns at twice the drag, and the limit applies after doubling, so one jerky frame can't
  // spin the camera far.
  camRotationX += Mathf::Clamp(2.0f * input.x, -MaxInputStep, MaxInputStep);
  camRotationY -= Mathf::Clamp(input.y, -MaxInputStep, MaxInputStep);
  ApplyInputAngles();
  idleTimer = 0.0f;
}

void HangarCamera::ApplyInputAngles() {
  // Only the elevation is limited. The yaw may grow past a full turn.
  camRotationY = ClampAngle(camRotationY, ElevationMin(), yMaxLimit);
  targetRotationX = camRotationY;
  targetRotationY = camRotationX;
}

}  // namespace cv
