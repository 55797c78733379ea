/*
 * Hides jumps of a transform from the model that follows it. SuppressFlicker records the smoothed
 * pose before a jump; EncloseFlicker, called by LateUpdate, turns the difference into offsets,
 * which FixedUpdate then fades out.
 */
#include "match/objectsync/anti_flicker.h"

#include "platform/scene/transform.h"

namespace cv {

Vector3 AntiFlicker::SmoothPosition() const {
  return transform()->position() + _offsetTranslate + _offsetTranslate2nd + _offsetTranslate3rd;
}

Quaternion AntiFlicker::SmoothRotation() const { return _offsetRotate * transform()->rotation(); }

void AntiFlicker::TakeSnapshot() {
  _snapshotPosition = transform()->position();
  _snapshotRotation = transform()->rotation();
}

void AntiFlicker::OnEnable() {
  _offsetTranslate = Vector3::zero();
  _offsetRotate = Quaternion::identity();
}

void AntiFlicker::SuppressFlicker() {
  _snapshotPosition = SmoothPosition();
  _snapshotRotation = SmoothRotation();
  _snapshot = true;
}

void AntiFlicker::EncloseFlicker() {
  if (!_snapshot) return;
  _snapshot = false;
  // The older offsets stay in the sum, so d is just the new gap: shown at 10 before and 13 now, d
  // is -3 and the model stays at 10.
  const Vector3 d = _snapshotPosition - SmoothPosition();
  const Quaternion smooth = SmoothRotation();
  // Each slot is handed on before it is overwritten; the third collects everything older.
  _offsetTranslate3rd = _offsetTranslate3rd + _offsetTranslate2nd;
  _offsetTranslate2nd = _offsetTranslate;
  _offsetTranslate = d;
  _offsetRotate = _snapshotRotation * Quaternion::Inverse(smooth) * _offsetRotate;
}

void AntiFlicker::FixedUpdate() {
  const float s = translateSmoothing;
  _offsetTranslate = _offsetTranslate * s;
  // Older offsets fade faster: with s at 0.9 the factors are 0.9, 0.81 and 0.729.
  _offsetTranslate2nd = _offsetTranslate2nd * (s * s);
  _offsetTranslate3rd = _offsetTranslate3rd * (s * s * s);
  // A lerp between unit quaternions loses unit length, so the result is normalized.
  _offsetRotate = Quaternion::Normalize(Quaternion::LerpUnclamped(Quaternion::identity(), _offsetRotate, rotateSmoothing));
}

void AntiFlicker::LateUpdate() {
  EncloseFlicker();
  if (_offsetTranslate.magnitude() > maxTranslationOffset) {
    _offsetTranslate = Vector3::zero();
    _offsetRotate = Quaternion::identity();
  }
  if (model) {
    model->SetPosition(SmoothPosition());
    model->SetRotation(SmoothRotation());
  }
}

}  // namespace cv
