#pragma once
// The close-up behaviours that take over from the orbit camera: the upgrade
// camera flies to a fixed view per aircraft part ("ViewPositions" children
// named after UpgradePartName), the customisation camera frames the aircraft
// for decals or paint jobs, the lootbox-inventory camera frames the shelf.
// Starting a move or a field-of-view change stops the previous one of the
// same kind, so quick selections fly from wherever the camera is.
#include <map>
#include <string>

#include "combat/data/catalogues.h"
#include "hangar/scene/movable_camera.h"

namespace cv {

class GameObject;

// The close-ups' shared part: no offset of their own, a plain flag.
class CloseUpCamera : public MovableCamera, public IFocusableCamera {
 public:
  Vector3 Offset() const override { return Vector3::zero(); }
  bool Transitioning() const override { return transitioning_; }
  void SetTransitioning(bool value) override { transitioning_ = value; }
  float NearClipPlane() const override { return nearPlane; }

 protected:
  // Flies from the rendering camera's pose to `target`.
  void MoveToTarget(Ref<Transform> target);
  // Eases the field of view from the camera's current one to `to`.
  void UpdateFov(float to);
  // Ends at the first frame at or after its finish time, with no final snap.
  Routine ChangeCameraFov(float from, float to);

  RoutineId moveRoutine_ = 0;
  RoutineId fovRoutine_ = 0;

 private:
  bool transitioning_ = false;
};

class CustomizationsCamera final : public CloseUpCamera {
 public:
  Ref<Transform> targetDecals;
  Ref<Transform> targetPaintJobs;
  float fov = 35.0f;

  float FieldOfView() const { return fov; }
  void MoveToTarget(Ref<Transform> target) { CloseUpCamera::MoveToTarget(target); }
  void UpdateFov() { CloseUpCamera::UpdateFov(FieldOfView()); }
  void SetupCameraDecal();
  void SetupCameraPaintJob();
};

class LootboxInventoryCamera final : public CloseUpCamera {
 public:
  Ref<Transform> target;
  float fieldOfViewMultiplier = 55.0f;

  // Narrower on wider screens: 55 on a square one.
  float FieldOfView() const;
  void MoveToTarget() { CloseUpCamera::MoveToTarget(target); }
  void UpdateFov() { CloseUpCamera::UpdateFov(FieldOfView()); }
  void SetupCamera();
};

class UpgradeCamera final : public CloseUpCamera {
 public:
  static constexpr const char* ViewPositionsName = "ViewPositions";

  Vector3 visualOffset;
  // The move in progress: its start, then its end.
  Ref<Transform> A;
  Ref<Transform> B;
  Ref<GameObject> viewPositions;
  std::map<std::string, Ref<Transform>> partsPos;
  UpgradePartName currentUpgradeType = UpgradePartName::Cockpit;

  // Remembers the end of the move as A.
  Routine MoveCamera(Ref<Transform> from, Ref<Transform> to) override;
  using MovableCamera::MoveCamera;

  void SetPartView(UpgradePartName partName);
  void Init();
  void StartMovingCamera(UpgradePartName partName);
  // Shows the next part, from Weapons back to Cockpit.
  void FocusOnUpgrade();
  Routine ChangeVisualState(Vector3 from, Vector3 to);
  void OnFocus() { SetTransitioning(false); }
  void ResetCamera();
};

}  // namespace cv
