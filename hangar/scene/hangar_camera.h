#pragma once
// The orbit camera around the displayed aircraft. After each frame's input:
// one finger rotates (horizontal input doubled, dragging up lowers the
// elevation, each step clamped to 30), two fingers pinch the field of view
// (spreading narrows it), and after 5 s without a one-finger drag the yaw
// turns by itself, a degree a second, until the next drag. While the focus
// manager flies the camera (Transitioning) it does nothing.
#include "hangar/scene/orbitable_camera.h"
#include "hangar/scene/touch_drag.h"

namespace cv {

class HangarCamera final : public OrbitableCamera, public IFocusableCamera {
 public:
  static constexpr float IdleSecondsToRotate = 5.0f;
  static constexpr float MaxInputStep = 30.0f;

  float initialCamRotation = 240.0f;
  float initialCamHeight = 12.6f;
  Ref<TouchDrag> touchDrag;
  Ref<Transform> cameraTarget;
  float fovMin = 40.0f;
  float fovMax = 60.0f;
  // The view-space offset while the aircraft store is shown.
  Vector3 visualOffsetStore;
  // Seconds of the offset and field-of-view resets.
  float deltaTimeToTransition = 0.5f;
  // Yaw and elevation accumulated from input.
  float camRotationX = 0.0f;
  float camRotationY = 0.0f;
  float idleTimer = 0.0f;
  float fov = 60.0f;
  float fovDelta = 0.0f;

  Vector3 Offset() const override { return visualOffset; }
  bool Transitioning() const override { return transitioning_; }
  void SetTransitioning(bool value) override { transitioning_ = value; }
  float NearClipPlane() const override { return nearPlane; }

  using OrbitableCamera::SetVisualOffset;
  // Offset back to zero; store offset. Both also ease the field of view to fovMax.
  void SetVisualOffset();
  void SetVisualOffsetStore();
  void ResetFov();
  Routine ChangeVisualState(Vector3 from, Vector3 to);

 protected:
  void Awake() override;
  void Start() override;
  void LateUpdate() override;

 private:
  Routine ResetFovCor();
  void Pinch(const TouchDrag::Finger& a, const TouchDrag::Finger& b);
  void Drag(const Vector2& input);
  // The elevation re-clamped and both targets taken from the two angles.
  void ApplyInputAngles();

  bool transitioning_ = false;
};

}  // namespace cv
