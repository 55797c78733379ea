/*
 * Turns accelerometer readings into roll and pitch for the own jet. Awake finds the jet's input
 * once, and without a jet no update or calibration writes anything. Each Update measures the
 * reading against _zero, which both calibrations replace while clearing the rotation, so no old
 * tilt lasts until the next frame.
 */
#include "hud/gyro_system.h"

#include <cmath>

#include "shell/log/logger.h"
#include "combat/jets/components_container.h"
#include "combat/jets/jet_components.h"
#include "platform/input/input.h"
#include "platform/math/mathf.h"

namespace cv {

namespace {
float Axis(float deviation, const GyroAxisConfig& axis, float (GyroData::*curve)(float) const, const GyroData& data) {
  // Also turns away a clamp that is not a number, and keeps the division below from dividing by
  // zero.
  if (!(axis.Clamp > 0.0f)) return 0.0f;
  const float a = Mathf::Clamp(deviation, -axis.Clamp, axis.Clamp);
  const float sign = a < 0.0f ? -1.0f : 1.0f;
  // The curve sees only magnitudes from 0 to 1: a deviation of -0.2 with a clamp of 0.4 asks for
  // 0.5 and negates the result.
  return (data.*curve)(std::fabs(a) / axis.Clamp) * sign;
}
}  // namespace

void GyroSystem::Awake() {
  auto& jets = ComponentsContainer<PlayerJetComponent>::List();
  if (jets.empty()) {
    Logger::Error("[GyroSystem] There is no own jet: tilting steers nothing");
    return;
  }
  inputComponent = jets.front()->GetComponent<InputComponent>();
}

Vector3 GyroSystem::RotationFor(const Vector3& reading) const {
  if (!data) return {};
  const Vector3 d = reading - _zero;
  const float roll = Axis(d.x, data->Roll(), &GyroData::GetRollCurveValue, *data);
  const float pitch = Axis(d.z, data->Pitch(), &GyroData::GetPitchCurveValue, *data);
  return {pitch, 0.0f, roll};
}

void GyroSystem::Update() {
  if (InputComponent* input = inputComponent.Get()) input->buffer.rotation = RotationFor(Input::acceleration());
}

void GyroSystem::Calibrate() {
  _zero = Input::acceleration();
  ZeroRotation();
}

void GyroSystem::CalibrateToDefault() {
  const Vector3 reading = Input::acceleration();
  _zero = {0.0f, reading.y, reading.z};
  ZeroRotation();
}

void GyroSystem::ZeroRotation() {
  if (InputComponent* input = inputComponent.Get()) input->buffer.rotation = {0.0f, 0.0f, 0.0f};
}

}  // namespace cv
