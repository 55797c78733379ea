#pragma once
// The base of the hangar's camera behaviours: several sit on the one
// rendering camera's object and take turns driving it (CameraFocusManager
// decides which). A behaviour flies the camera between two poses along its
// easing curve, and draws with a view-space offset: the view matrix is
// T(offset) × S(1, 1, -1) × the camera's world-to-local matrix, so the
// picture shifts (x right, y up) while the camera stays where it is.
//
// A behaviour's routines run on a host of its own beside it, so that they
// go on while the behaviour is switched off (the manager switches the ones
// not in charge off, and may start a behaviour's move just before it is in
// charge); they stop when the object goes.
#include "platform/core/routine.h"
#include "platform/math/animation_curve.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector3.h"
#include "platform/render/camera.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"

namespace cv {

class Transform;

// What the focus manager needs of a behaviour it puts in charge.
class IFocusableCamera {
 public:
  virtual ~IFocusableCamera() = default;
  // The view-space offset of a focus return to this behaviour.
  virtual Vector3 Offset() const = 0;
  virtual bool Transitioning() const = 0;
  virtual void SetTransitioning(bool value) = 0;
  virtual float NearClipPlane() const = 0;
};

// Runs a behaviour's routines; never switched off itself.
class CameraRoutineHost final : public Component {};

class MovableCamera : public Component {
 public:
  MovableCamera() = default;
  MovableCamera(const MovableCamera& other);

  float nearPlane = 1.25f;
  // Seconds of its moves and field-of-view changes.
  float delta = 0.6f;
  // Evaluated at normalised time.
  AnimationCurve animationCurve = AnimationCurve::EaseInOut(0.0f, 0.0f, 1.0f, 1.0f);
  // The camera on the same object.
  Ref<Camera> cameraObject;
  // The view-space offset of its moves.
  Vector3 camOffset;

  // Ends at once when either is missing; otherwise takes both poses at its
  // first step and runs the pose move.
  virtual Routine MoveCamera(Ref<Transform> from, Ref<Transform> to);
  // The pose move over `delta` along `animationCurve`. It ends at the first
  // frame at or after its finish time, with no final snap.
  virtual Routine MoveCamera(Vector3 fromPos, Quaternion fromRot, Vector3 toPos, Quaternion toRot);

  // Sets the camera's view matrix with a view-space offset.
  static void SetViewMatrix(Camera& camera, const Vector3& offset);

  RoutineId StartCameraRoutine(Routine routine);
  void StopCameraRoutine(RoutineId id);
  void StopCameraRoutines();

 protected:
  void Awake() override;
  // Moves `value` from `from` to `to` along `curve` (keyed in seconds), a
  // step each frame, until `duration` seconds of frame time have passed.
  static Routine BlendOffset(Vector3& value, Vector3 from, Vector3 to, AnimationCurve curve, float duration);

 private:
  Ref<CameraRoutineHost> host_;
};

}  // namespace cv
