#pragma once
// Hides the jumps a received state causes: the physical object jumps, the
// drawn `model` keeps its pose and glides to the new one. A newest offset
// beyond maxTranslationOffset is dropped at once (a snap).
#include "platform/math/quaternion.h"
#include "platform/math/vector3.h"
#include "platform/scene/component.h"

namespace cv {

class Transform;

class AntiFlicker : public Component {
 public:
  Ref<Transform> model;
  float translateSmoothing = 0.95f;
  float rotateSmoothing = 0.95f;
  float maxTranslationOffset = 3.0f;

  // Before a received state is applied.
  void SuppressFlicker();
  // After it is applied (and every frame): the drawn pose stays as it was.
  void EncloseFlicker();
  Vector3 SmoothPosition() const;
  Quaternion SmoothRotation() const;

 protected:
  void Awake() override { TakeSnapshot(); }
  void Start() override { TakeSnapshot(); }
  void OnEnable() override;
  void FixedUpdate() override;
  // After everything moved this frame.
  void LateUpdate() override;

 private:
  void TakeSnapshot();

  Vector3 _snapshotPosition{};
  Quaternion _snapshotRotation = Quaternion::identity();
  Vector3 _offsetTranslate{};
  Vector3 _offsetTranslate2nd{};
  Vector3 _offsetTranslate3rd{};
  Quaternion _offsetRotate = Quaternion::identity();
  bool _snapshot = false;
};

}  // namespace cv
