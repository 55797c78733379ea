/*
 * Keeps a stack of focus states and hands the one scene camera from behaviour to behaviour. A
 * request comes in through ChangeFocusTo, which either pushes a new state and activates its
 * behaviour in the same call, or pops to an existing state and starts a timed flight in Recover.
 * Both ways end in WillActivate followed by Activate, so the near plane is set before the
 * behaviour is switched on. The transitioning flag is raised when a behaviour is left and lowered
 * in Activate.
 */
#include "hangar/scene/camera_focus_manager.h"

#include <algorithm>

#include "platform/math/mathf.h"
#include "platform/scene/game_object.h"
#include "platform/scene/time.h"
#include "platform/scene/transform.h"

namespace cv {

void CameraFocusManager::Awake() {
  if (!cameraObject) cameraObject = GetComponent<Camera>();
}

// The two empty fields of the probe don't matter, because State's equality compares the camera
// pointer alone.
bool CameraFocusManager::Contains(IFocusableCamera* camera) const {
  return std::find(states.begin(), states.end(), State{camera, {}, {}}) != states.end();
}

void CameraFocusManager::ChangeFocusTo(IFocusableCamera* camera) {
  if (!camera) return;
  if (!states.empty()) {
    if (states.back().camera == camera) return;
    states.back().camera->SetTransitioning(true);
  }
  // A focus return in progress is abandoned where it is.
  StopAllRoutines();
  // The new state's pose stays zero for now. Only a state below the top is flown back to, and it
  // had its pose filled in when the next one was pushed over it.
  State state{camera, cameraObject ? Ref<Transform>(cameraObject->transform()) : Ref<Transform>(), {}};
  // The loop needs no empty check, since Contains has just found the camera. With hangar, upgrades
  // and customizations stacked, asking for the hangar pops two states and makes one flight.
  if (Contains(camera)) {
    while (states.back().camera != camera) states.pop_back();
    Recover(states.back());
    return;
  }
  // This must come before the push, while back() is still the behaviour being left.
  if (!states.empty() && cameraObject) {
    states.back().pose = {cameraObject->transform()->position(), cameraObject->transform()->rotation()};
  }
  states.push_back(state);
  WillActivate(camera);
  Activate(camera);
}

void CameraFocusManager::ChangeFocusToHangar() {
  ChangeFocusTo(hangarCamera.Get());
  if (hangarCamera) hangarCamera->SetVisualOffset();
}

void CameraFocusManager::ChangeFocusToAircrafts() {
  ChangeFocusTo(hangarCamera.Get());
  if (hangarCamera) hangarCamera->SetVisualOffsetStore();
}

void CameraFocusManager::ChangeFocusToUpgrades() { ChangeFocusTo(upgradeCamera.Get()); }

void CameraFocusManager::ChangeFocusToCustomizationsDecal() {
  ChangeFocusTo(customizationsCamera.Get());
  if (customizationsCamera) customizationsCamera->SetupCameraDecal();
}

void CameraFocusManager::ChangeFocusToCustomizationsPaintJob() {
  ChangeFocusTo(customizationsCamera.Get());
  if (customizationsCamera) customizationsCamera->SetupCameraPaintJob();
}

void CameraFocusManager::ChangeFocusToLootboxInventory() {
  ChangeFocusTo(lootboxInventoryCamera.Get());
  if (lootboxInventoryCamera) lootboxInventoryCamera->SetupCamera();
}

void CameraFocusManager::Recover(const State& state) {
  IFocusableCamera* camera = state.camera;
  camera->SetTransitioning(true);
  StopAllRoutines();
  // The transform and pose are passed by value, so the running flight holds no reference into the
  // states vector, which may change under it.
  StartRoutine(MoveCameraToPositionAndRotation(
      camera->Offset(), state.cameraTransform, state.pose, [this, camera] { WillActivate(camera); },
      [this, camera] { Activate(camera); }));
}

void CameraFocusManager::WillActivate(IFocusableCamera* camera) {
  if (cameraObject) cameraObject->nearClipPlane = camera->NearClipPlane();
}

void CameraFocusManager::Activate(IFocusableCamera* camera) {
  Component* behaviours[] = {hangarCamera.Get(), upgradeCamera.Get(), lootboxInventoryCamera.Get(),
                             customizationsCamera.Get()};
  // The cast finds the interface part of each component, whose address can differ from the
  // Component pointer, so the two are comparable.
  for (Component* behaviour : behaviours)
    if (behaviour) behaviour->SetEnabled(dynamic_cast<IFocusableCamera*>(behaviour) == camera);
  camera->SetTransitioning(false);
}

Routine CameraFocusManager::MoveCameraToPositionAndRotation(Vector3 offset, Ref<Transform> from, Pose pose,
                                                            std::function<void()> middleCallback,
                                                            std::function<void()> finishCallback) {
  const Vector3 fromPos = from ? from->position() : Vector3::zero();
  const Quaternion fromRot = from ? from->rotation() : Quaternion::identity();
  const float start = Time::time();
  const float finish = start + transitionTime;
  const float middle = start + transitionTime * 0.5f;
  bool middleDone = false;
  for (;;) {
    const float now = Time::time();
    // Testing the finish first also keeps a transitionTime of 0 from reaching the division below.
    if (now >= finish) {
      if (finishCallback) finishCallback();
      co_return;
    }
    Camera* camera = cameraObject.Get();
    if (from && camera) {
      const float t = Mathf::Clamp01(animationCurve.Evaluate((now - start) / transitionTime));
      transform()->SetPosition(Vector3::Lerp(fromPos, pose.position, t));
      transform()->SetRotation(Quaternion::Lerp(fromRot, pose.rotation, t));
      camera->ResetWorldToCameraMatrix();
      MovableCamera::SetViewMatrix(*camera, offset);
    }
    // Strictly past the middle: with a one-second flight at 16 frames a second, frame 8 is at 0.5
    // and does nothing, and frame 9 at 0.5625 runs the callback.
    if (now > middle && !middleDone) {
      middleDone = true;
      if (middleCallback) middleCallback();
    }
    co_await NextFrame();
  }
}

}  // namespace cv
