#pragma once
// Tilt steering: the accelerometer's deviation from the calibrated neutral,
// per axis clamped and shaped by the tuning's curve, becomes the own jet's
// `rotation` input every frame (z rolls; x travels along unread).
#include "combat/data/gyro_data.h"
#include "hud/player_hud_sub_view.h"
#include "match/net/input_component.h"
#include "platform/math/vector3.h"

namespace cv {

class GyroSystem : public PlayerHudSubView {
 public:
  const GyroData* data = nullptr;
  Ref<InputComponent> inputComponent;
  Vector3 _zero;

  // The current reading becomes neutral.
  void Calibrate();
  // Neutral is the untilted x axis, with the current reading's y and z.
  void CalibrateToDefault();
  // The rotation the reading gives (pitch, 0, roll).
  Vector3 RotationFor(const Vector3& reading) const;

 protected:
  void Awake() override;
  void Start() override { Calibrate(); }
  void Update() override;

 private:
  void ZeroRotation();
};

}  // namespace cv
