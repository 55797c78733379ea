/*
 * Flies a camera between two poses and draws it through a shifted view matrix. Callers start the
 * moves as routines on host_, which exists only after Awake; until then a start returns 0 and the
 * stops do nothing. Each frame of a move sets the transform first and then derives the view matrix
 * from it.
 */
#include "hangar/scene/movable_camera.h"

#include "platform/math/mathf.h"
#include "platform/math/matrix4x4.h"
#include "platform/scene/game_object.h"
#include "platform/scene/time.h"
#include "platform/scene/transform.h"

namespace cv {

// A copy makes its own host when it wakes.
MovableCamera::MovableCamera(const MovableCamera& other)
    : Component(other),
      nearPlane(other.nearPlane),
      delta(other.delta),
      animationCurve(other.animationCurve),
      cameraObject(other.cameraObject),
      camOffset(other.camOffset) {}

void MovableCamera::Awake() {
  if (!cameraObject) cameraObject = GetComponent<Camera>();
  host_ = gameObject()->AddComponent<CameraRoutineHost>();
}

void MovableCamera::SetViewMatrix(Camera& camera, const Vector3& offset) {
  // The camera's forward is +z in its own frame but -z in view space, so a point 5 units ahead
  // goes from z = 5 to z = -5 before the offset is added. The matrix uses the pose at the time of
  // the call, so call this again after each pose change.
  camera.SetWorldToCameraMatrix(Matrix4x4::Translate(offset) * Matrix4x4::Scale({1.0f, 1.0f, -1.0f}) *
                                camera.transform()->worldToLocalMatrix());
}

RoutineId MovableCamera::StartCameraRoutine(Routine routine) {
  return host_ ? host_->StartRoutine(std::move(routine)) : 0;
}

void MovableCamera::StopCameraRoutine(RoutineId id) {
  if (host_ && id) host_->StopRoutine(id);
}

void MovableCamera::StopCameraRoutines() {
  if (host_) host_->StopAllRoutines();
}

// The routine writes through `value` across frames, so the referenced vector must outlive it. A
// duration of zero or less leaves it untouched.
Routine MovableCamera::BlendOffset(Vector3& value, Vector3 from, Vector3 to, AnimationCurve curve, float duration) {
  float timer = 0.0f;
  while (timer < duration) {
    timer += Time::deltaTime();
    value = Vector3::Lerp(from, to, curve.Evaluate(timer));
    co_await NextFrame();
  }
}

Routine MovableCamera::MoveCamera(Ref<Transform> from, Ref<Transform> to) {
  if (!from || !to) co_return;
  const Vector3 fromPos = from->position(), toPos = to->position();
  const Quaternion fromRot = from->rotation(), toRot = to->rotation();
  // Calls the virtual pose overload, so an override of that one also serves this one. Later
  // movement of either transform does not bend the flight.
  co_await MoveCamera(fromPos, fromRot, toPos, toRot);
}

Routine MovableCamera::MoveCamera(Vector3 fromPos, Quaternion fromRot, Vector3 toPos, Quaternion toRot) {
  const float start = Time::time();
  const float finish = start + delta;
  for (;;) {
    const float now = Time::time();
    // Tested before the division by delta, so a delta of zero ends here. With delta 0.6, a frame
    // 0.3 s in evaluates the curve at 0.5.
    if (now >= finish) co_return;
    if (Camera* camera = cameraObject.Get()) {
      const float t = Mathf::Clamp01(animationCurve.Evaluate((now - start) / delta));
      transform()->SetPosition(Vector3::Lerp(fromPos, toPos, t));
      transform()->SetRotation(Quaternion::Lerp(fromRot, toRot, t));
      camera->ResetWorldToCameraMatrix();
      SetViewMatrix(*camera, camOffset);
    }
    co_await NextFrame();
  }
}

}  // namespace cv
