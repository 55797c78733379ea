/*
 * Runs the close-up moves as routines that are replaced, not queued: each request stops the stored
 * routine of its kind and starts another from the camera's present state. The customization and
 * lootbox cameras pair a move with a field-of-view change, while the upgrade camera looks up its
 * target in a map of named views that Init fills from the scene.
 */
#include "hangar/scene/close_up_cameras.h"

#include "platform/math/mathf.h"
#include "platform/render/screen.h"
#include "platform/scene/engine.h"

namespace cv {

void CloseUpCamera::MoveToTarget(Ref<Transform> target) {
  StopCameraRoutine(moveRoutine_);
  moveRoutine_ = StartCameraRoutine(MoveCamera(Ref<Transform>(transform()), target));
}

void CloseUpCamera::UpdateFov(float to) {
  StopCameraRoutine(fovRoutine_);
  // Without a camera the start equals the end, so there is nothing to ease.
  const float from = cameraObject ? cameraObject->fieldOfView : to;
  fovRoutine_ = StartCameraRoutine(ChangeCameraFov(from, to));
}

Routine CloseUpCamera::ChangeCameraFov(float from, float to) {
  const float start = Time::time();
  const float finish = start + delta;
  for (;;) {
    const float now = Time::time();
    // Leaving here first means that the division below never sees a delta of 0.
    if (now >= finish) co_return;
    if (Camera* camera = cameraObject.Get())
      camera->fieldOfView = Mathf::Lerp(from, to, animationCurve.Evaluate(Mathf::Clamp01((now - start) / delta)));
    co_await NextFrame();
  }
}

void CustomizationsCamera::SetupCameraDecal() {
  MoveToTarget(targetDecals);
  UpdateFov();
}

void CustomizationsCamera::SetupCameraPaintJob() {
  MoveToTarget(targetPaintJobs);
  UpdateFov();
}

float LootboxInventoryCamera::FieldOfView() const {
  const float width = static_cast<float>(Screen::width());
  // Height and width are converted to float because an integer 1080 / 1920 would be 0. As floats
  // they give 55 * 0.5625 = 30.9375. A width of 0 falls back to the bare multiplier.
  return width > 0.0f ? fieldOfViewMultiplier * static_cast<float>(Screen::height()) / width : fieldOfViewMultiplier;
}

void LootboxInventoryCamera::SetupCamera() {
  MoveToTarget();
  UpdateFov();
}

Routine UpgradeCamera::MoveCamera(Ref<Transform> from, Ref<Transform> to) {
  // The start was passed by value, so overwriting A here doesn't disturb the move even when A
  // itself was the argument.
  A = to;
  return MovableCamera::MoveCamera(from, to);
}

void UpgradeCamera::SetPartView(UpgradePartName partName) {
  if (!viewPositions) Init();
  currentUpgradeType = partName;
  StartMovingCamera(partName);
}

void UpgradeCamera::Init() {
  // Cleared before the search, so a failed search leaves an empty map and no views from an earlier
  // scene state.
  partsPos.clear();
  GameObject* positions = FindGameObject(ViewPositionsName);
  viewPositions = positions;
  if (!positions) return;
  // If two children share a name, try_emplace keeps the first.
  for (Transform* child : positions->transform()->children())
    partsPos.try_emplace(child->gameObject()->name(), child);
}

void UpgradeCamera::StartMovingCamera(UpgradePartName partName) {
  A = transform();
  auto it = partsPos.find(std::string(ToString(partName)));
  // A part without a view gives an empty end, and the camera then stays where it is.
  B = it == partsPos.end() ? Ref<Transform>() : it->second;
  StopCameraRoutine(moveRoutine_);
  // Through the virtual slot, so A becomes B.
  moveRoutine_ = StartCameraRoutine(MoveCamera(A, B));
}

void UpgradeCamera::FocusOnUpgrade() {
  Init();
  if (Camera* camera = cameraObject.Get()) {
    camera->nearClipPlane = nearPlane;
    A = transform();
    camera->ResetWorldToCameraMatrix();
  }
  // Weapons has to be handled before the increment, which relies on the part values being
  // consecutive.
  currentUpgradeType = currentUpgradeType == UpgradePartName::Weapons
                           ? UpgradePartName::Cockpit
                           : static_cast<UpgradePartName>(static_cast<int>(currentUpgradeType) + 1);
  StartCameraRoutine(ChangeVisualState(Vector3::zero(), visualOffset));
}

Routine UpgradeCamera::ChangeVisualState(Vector3 from, Vector3 to) {
  // The curve holds 1 beyond delta, so the last step lands on `to`.
  return BlendOffset(camOffset, from, to, AnimationCurve::Linear(0.0f, 0.0f, delta, 1.0f), delta);
}

void UpgradeCamera::ResetCamera() {
  StopCameraRoutines();
  // An empty viewPositions makes the next SetPartView call Init and rebuild the map.
  viewPositions = nullptr;
}

}  // namespace cv
